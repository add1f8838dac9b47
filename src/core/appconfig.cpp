/*
 * Holds the settings record's defaults and the tables of the text conversion tool, and turns the
 * record into bytes and back. A single field list, visitFields, drives both FieldWriter over
 * BinaryWriter and FieldReader over BinaryReader, so the file order lives in one place.
 * loadConfigFile opens the file only when it is regular, and otherwise falls back to the empty
 * record.
 */
#include "appconfig.h"

#include "binaryio.h"
#include "platform/storedfile.h"

#include <QBuffer>
#include <QFile>

namespace pw::core {

const char* const kDefaultSearchUrl = "https://www.baidu.com/s?wd=%keyword";

QString defaultDbcChars() {
    return QStringLiteral("1234567890"
                          "~`!@#$%^&*()_-+="
                          "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz"
                          "[]{}|\\:;'<>,.?/");
}

QString defaultSbcChars() {
    QString sbc = defaultDbcChars();
    // Each character is shifted by 0xFEE0 into the Unicode fullwidth forms, so '1' (0x31) becomes
    // U+FF11 and 'A' (0x41) becomes U+FF21. '$' is mapped to U+FFE5 instead of U+FF04. Position i
    // still pairs with position i of the source table.
    for (QChar& c : sbc)
        c = c == QLatin1Char('$') ? QChar(0xFFE5) : QChar(c.unicode() + 0xFEE0);
    return sbc;
}

QString defaultChsInterpunction() {
    return QString::fromUtf8("，。《》、？；：‘’“”【】『』÷§－—＝＋～·！◎＃￥％…※×（）");
}

QString defaultEngInterpunction() {
    return QStringLiteral(",.<>/?;:''\"\"[]{}\\|-_=+~`!@#$%^&*()");
}

AppConfig AppConfig::defaults() {
    AppConfig c;
    // With nothing before the bar the antivirus program is empty, and the argument template is the
    // quoted "%f".
    c.AVCommand = QStringLiteral("|\"%f\"");
    c.AutoPlay = kFalse;
    c.StartPassword.clear();
    c.OLECopyFile = kTrue;
    c.WriteLog = kTrue;
    c.RunMT = kFalse;
    c.SBCChars = defaultSbcChars();
    c.DBCChars = defaultDbcChars();
    c.CHSInterpunction = defaultChsInterpunction();
    c.ENGInterpunction = defaultEngInterpunction();
    c.ShowTips = kTrue;
    c.FSLScanPart = kFalse;
    c.FileFindULCase = kFalse;
    c.RightExitCheck = kTrue;
    c.RightExit = kTrue;
    c.LastFile.clear();
    c.OpenExe = kTrue;
    c.SearchURL = QString::fromLatin1(kDefaultSearchUrl);
    // Four groups of semicolon-separated extensions, serialised in index order.
    c.FileTypes = {QStringLiteral("txt;ini;inf;log"), QStringLiteral("jpg;jpeg;gif;bmp;ico;wmf;emf"),
                   QStringLiteral("mid;midi;mp1;mp2;mp3;mp4;rm;ra;ram;rmvb;wav;wma;wmv;asf;avi;dat;mpeg;mpg"),
                   QStringLiteral("htm;html")};
    c.ShowFolderInfo = kFalse;
    c.ShowHiddenFiles = kFalse;
    c.DOSShellClose = kTrue;
    c.AutoSaveRenConfig = kTrue;
    c.OpenByOthersCmd = QStringLiteral("\"%f\"");
    c.SaveWindowPlace = kFalse;
    c.WindowLeft = kNoSavedPosition;
    c.WindowTop = kNoSavedPosition;
    return c;
}

QString AppConfig::antivirusProgram() const {
    // With no '|' the whole command is the program; for example, "scan|-x %f" gives "scan" here
    // and "-x %f" from antivirusArguments.
    return AVCommand.section(QLatin1Char('|'), 0, 0);
}

QString AppConfig::antivirusArguments() const {
    const qsizetype bar = AVCommand.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : AVCommand.mid(bar + 1);
}

namespace {

// One list of the fields in file order, shared by the writer and the reader so the two
// can never disagree.
template <typename Config, typename Visitor> void visitFields(Config& c, Visitor&& v) {
    v.text(c.AVCommand);
    v.flag(c.AutoPlay);
    v.text(c.StartPassword);
    v.flag(c.OLECopyFile);
    v.flag(c.WriteLog);
    v.flag(c.RunMT);
    v.text(c.SBCChars);
    v.text(c.DBCChars);
    v.text(c.CHSInterpunction);
    v.text(c.ENGInterpunction);
    v.flag(c.ShowTips);
    v.flag(c.FSLScanPart);
    v.flag(c.FileFindULCase);
    v.flag(c.RightExitCheck);
    v.flag(c.RightExit);
    v.text(c.LastFile);
    v.flag(c.OpenExe);
    v.text(c.SearchURL);
    // The four FileTypes strings sit between SearchURL and ShowFolderInfo in the file, one text
    // field each.
    for (auto& types : c.FileTypes)
        v.text(types);
    v.flag(c.ShowFolderInfo);
    v.flag(c.ShowHiddenFiles);
    v.flag(c.DOSShellClose);
    v.flag(c.AutoSaveRenConfig);
    v.text(c.OpenByOthersCmd);
    v.flag(c.SaveWindowPlace);
    v.number(c.WindowLeft);
    v.number(c.WindowTop);
}

struct FieldWriter {
    BinaryWriter& out;
    void text(const QString& s) { out.writeText(s); }
    // Flags are written as raw 16-bit values, so a value other than -1 or 0 round-trips unchanged.
    void flag(qint16 f) { out.writeInt16(f); }
    void number(float f) { out.writeFloat(f); }
};

struct FieldReader {
    BinaryReader& in;
    // The results are ignored: after the first short read the reader stays failed, and every later
    // field keeps the value it started with.
    void text(QString& s) { in.readText(s); }
    void flag(qint16& f) { in.readInt16(f); }
    void number(float& f) { in.readFloat(f); }
};

} // namespace

QByteArray serializeConfig(const AppConfig& config, const common::CodePage& codePage) {
    BinaryWriter writer(codePage);
    visitFields(config, FieldWriter{writer});
    return writer.bytes();
}

AppConfig deserializeConfig(QIODevice& device, const common::CodePage& codePage) {
    // Starting from empty rather than defaults means a truncated or zero-length file leaves the
    // unread fields as empty texts, false flags and zero coordinates.
    AppConfig config = AppConfig::empty();
    BinaryReader reader(device, codePage);
    visitFields(config, FieldReader{reader});
    return config;
}

AppConfig deserializeConfig(const QByteArray& bytes, const common::CodePage& codePage) {
    // The copy exists because QBuffer needs a non-const array.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return deserializeConfig(buffer, codePage);
}

AppConfig loadConfigFile(const QString& path, const common::CodePage& codePage) {
    QFile file(path);
    QString reason;
    if (!platform::openRegularFile(file, &reason)) {
        platform::reportUnreadable(path, reason);
        // An unopenable file gives the empty record, not the defaults.
        return AppConfig::empty();
    }
    return deserializeConfig(file, codePage);
}

} // namespace pw::core
