// Prompts for the benchmarks: every message gets one fixed answer, and no dialog is shown.
#pragma once

#include "common/prompts.h"

namespace pw::bench {

class FixedPrompts : public common::UserPrompts {
public:
    explicit FixedPrompts(common::MessageAnswer answer = common::MessageAnswer::Ok) : m_answer(answer) {}

    QString folder; // what the folder chooser gives
    int messages = 0;

    common::MessageAnswer message(const QString&, const QString&, common::MessageIcon,
                                  common::MessageButtons) override {
        ++messages;
        return m_answer;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const common::FileDialogRequest&) override { return {}; }
    QString saveFileName(const common::FileDialogRequest&) override { return {}; }
    QString chooseFolder(const QString&) override { return folder; }
    void setClipboardText(const QString&) override {}

private:
    common::MessageAnswer m_answer;
};

} // namespace pw::bench
