#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pw::browser {

// The ten folder-history entries of the "FolderHistory" menu. Entry 0 starts with the
// caption "0" (never used); the others start hidden. Not kept between runs.
class FolderHistory {
public:
    static constexpr int kSize = 10;

    FolderHistory();

    const QString& caption(int item) const { return m_captions[item]; }
    bool isVisible(int item) const { return m_visible[item]; }
    bool neverUsed() const { return m_captions[0] == QLatin1String("0"); }
    // What start-up puts into entry 0 when no folder change has filled it.
    void setFirst(const QString& folder) { m_captions[0] = folder; }

    // Records a folder change.
    void record(const QString& folder);
    // The entry that "后退" jumps to from the current folder, if any.
    std::optional<int> backTarget(const QString& currentFolder) const;
    // After a jump to entry k the later entries go.
    void hideAfter(int item);

private:
    std::array<QString, kSize> m_captions;
    std::array<bool, kSize> m_visible{};
};

} // namespace pw::browser
