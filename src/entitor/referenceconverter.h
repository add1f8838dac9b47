#pragma once

#include <QString>
#include <QStringView>

namespace entitor {

enum class OutputForm {
    References, // the references alone
    WebLink,    // <a href="R">R</a>
    MailLink,   // <a href="mailto:R">R</a>, with mailto: itself written as references
};

// One decimal reference per UTF-16 code unit, so a character outside the basic plane gives two.
QString toReferences(QStringView text);

QString convertText(QStringView text, OutputForm form);

} // namespace entitor
