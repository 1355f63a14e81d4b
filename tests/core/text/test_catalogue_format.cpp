// The catalogue's format strings are checked when it is compiled: every entry whose German text holds
// a printf directive is flagged c-format, so an English text whose placeholders no longer match
// fails the build instead of garbling a message (or worse) at run time.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Entry {
    int start = 0;   // offset of the entry's first line in the file
    bool cFormat = false;
    QString msgid;
    QString msgstr;
    int msgstrAt = 0; // offset of the msgstr keyword
};

const QRegularExpression kDirective(QStringLiteral("%[-+ #0]*[0-9]*(\\.[0-9]+)?(hh|h|ll|l|z|j|t)?[diouxXcs]"));

QString poText()
{
    QFile f(qEnvironmentVariable("TARVO_TEST_SOURCE_DIR") + QStringLiteral("/locale/en.po"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString joinedStrings(const QString& part)
{
    static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QString out;
    for (auto it = quoted.globalMatch(part); it.hasNext();)
        out += it.next().captured(1);
    return out;
}

std::vector<Entry> entries(const QString& po)
{
    std::vector<Entry> out;
    int at = 0;
    for (const QString& block : po.split(QStringLiteral("\n\n"))) {
        const int id = block.indexOf(QLatin1String("msgid "));
        const int str = block.indexOf(QLatin1String("msgstr "));
        if (id >= 0 && str > id) {
            Entry e;
            e.start = at;
            e.cFormat = block.contains(QLatin1String("#, c-format"));
            e.msgid = joinedStrings(block.mid(id, str - id));
            e.msgstr = joinedStrings(block.mid(str));
            e.msgstrAt = at + str;
            out.push_back(e);
        }
        at += int(block.size()) + 2;
    }
    return out;
}

// Runs msgfmt --check-format on the text; true when it accepts it.
bool msgfmtAccepts(const QString& po, QString* diagnostics = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("en.po"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(po.toUtf8());
    f.close();
    QProcess p;
    p.start(QStringLiteral("msgfmt"), {QStringLiteral("--check-format"), QStringLiteral("-o"),
                                       dir.filePath(QStringLiteral("en.mo")), path});
    p.waitForFinished(-1);
    if (diagnostics)
        *diagnostics = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestCatalogueFormat : public QObject {
    Q_OBJECT
private slots:
    void entriesWithDirectivesAreFlagged()
    {
        const std::vector<Entry> all = entries(poText());
        QCOMPARE(int(all.size()), 154);
        int flagged = 0;
        for (const Entry& e : all) {
            const bool hasDirective = kDirective.match(e.msgid).hasMatch();
            QVERIFY2(e.cFormat == hasDirective, qPrintable(e.msgid));
            flagged += e.cFormat;
        }
        QCOMPARE(flagged, 14);
        QString diagnostics;
        QVERIFY2(msgfmtAccepts(poText(), &diagnostics), qPrintable(diagnostics));
    }

    void changedPlaceholderFailsTheBuild()
    {
        // For every flagged entry: an English text whose first directive changed kind is refused.
        const QString po = poText();
        for (const Entry& e : entries(po)) {
            if (!e.cFormat)
                continue;
            const QRegularExpressionMatch m = kDirective.match(e.msgstr);
            QVERIFY2(m.hasMatch(), qPrintable(e.msgid));
            const QString swapped = m.captured().endsWith(QLatin1Char('s')) ? QStringLiteral("%d") : QStringLiteral("%s");
            QString broken = e.msgstr;
            broken.replace(m.capturedStart(), m.capturedLength(), swapped);
            const int from = po.indexOf(QLatin1String("msgstr "), e.msgstrAt);
            const int to = po.indexOf(QLatin1String("\n\n"), from);
            const QString changed = po.left(from) + QStringLiteral("msgstr \"%1\"").arg(broken) +
                                    po.mid(to < 0 ? po.size() : to);
            QVERIFY2(!msgfmtAccepts(changed), qPrintable(e.msgid));
        }
    }
};

QTEST_MAIN(TestCatalogueFormat)
#include "test_catalogue_format.moc"
