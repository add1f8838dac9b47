#pragma once

#include "common/shell.h"

namespace pw::testing {

// Records what the program hands to the desktop instead of doing it.
class RecordingShell : public common::Shell {
public:
    QStringList opened;
    QList<QStringList> started; // program first, then its arguments
    QStringList properties;

    bool openFails = false; // as without a program for the document, such as a browser

    bool openDocument(const QString& pathOrUrl) override {
        opened.append(pathOrUrl);
        return !openFails;
    }
    QString startError; // when set, every start fails with this reason

    bool startProcess(const QString& program, const QStringList& arguments, const QString&,
                      QString* error) override {
        started.append(QStringList{program} + arguments);
        if (startError.isEmpty())
            return true;
        if (error)
            *error = startError;
        return false;
    }
    bool showProperties(const QString& path) override {
        properties.append(path);
        return true;
    }
};

} // namespace pw::testing
