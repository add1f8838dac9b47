#pragma once

#include <QByteArray>
#include <QStringView>

namespace entitor {

enum class OutputForm {
    References, // the references alone
    WebLink,    // <a href="R">R</a>
    MailLink,   // <a href="mailto:R">R</a>, with mailto: itself written as references
};

// One decimal reference per UTF-16 code unit, so a character outside the basic plane gives two.
// The result is pure ASCII, kept as bytes: half the memory of a QString, which matters when
// ten megabytes of text become forty of references.
QByteArray toReferences(QStringView text);

QByteArray convertText(QStringView text, OutputForm form);

} // namespace entitor
