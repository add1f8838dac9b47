#pragma once

namespace traymate {

// The door of the default optical drive. Both calls return once the door has
// moved; a drive that is missing or refuses is simply left as it is.
class OpticalDrive {
public:
    virtual ~OpticalDrive() = default;
    virtual void openDoor() = 0;
    virtual void closeDoor() = 0;
};

} // namespace traymate
