// Checks the Windows resources as the resource compiler builds them: the
// icon group MAINICON with its images, the manifest as resource 1, and
// nothing else. What they must hold is in tests/support/winresources.txt.
// The Windows stage runs it again on the resources of the executable it
// built, which it names in STUNDENPLAN_RES_FILE (a .res file that windres
// writes from the executable).
#include <QFile>
#include <QImage>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

namespace {

constexpr int RT_ICON = 3;
constexpr int RT_GROUP_ICON = 14;
constexpr int RT_MANIFEST = 24;

struct Resource
{
    QVariant type; // int for a numbered type, QString for a named one
    QVariant name;
    QByteArray data;
};

// Reads the entries of a .res file: each a header with type and name (a
// number after 0xFFFF, or a UTF-16 string), then the data, DWORD-aligned.
QList<Resource> readRes(const QByteArray &file)
{
    QList<Resource> entries;
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(file.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    auto nameOrId = [&](qsizetype &at) -> QVariant {
        if (u16(at) == 0xFFFF) {
            const int id = u16(at + 2);
            at += 4;
            return id;
        }
        QString text;
        while (u16(at) != 0) {
            text += QChar(u16(at));
            at += 2;
        }
        at += 2;
        return text;
    };
    qsizetype pos = 0;
    while (pos + 8 <= file.size()) {
        const quint32 dataSize = u32(pos);
        const quint32 headerSize = u32(pos + 4);
        qsizetype at = pos + 8;
        Resource r;
        r.type = nameOrId(at);
        r.name = nameOrId(at);
        r.data = file.mid(pos + headerSize, dataSize);
        if (dataSize > 0)
            entries << r;
        pos = (pos + headerSize + dataSize + 3) & ~qsizetype(3);
    }
    return entries;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Icon
{
    int size;
    int bitsPerPixel;
    bool png;
};

// The expected contents: the words after KIND on each of its lines.
QList<QStringList> expectedWords(const QString &kind)
{
    QList<QStringList> lines;
    const QString text = QString::fromUtf8(readFile(QStringLiteral(STUNDENPLAN_RES_EXPECTED)));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.takeFirst() == kind)
            lines << words;
    }
    return lines;
}

} // namespace

class TestWinResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyIconsAndManifest();
    void iconGroup();
    void manifest();

private:
    QList<Resource> m_entries;
    QList<Icon> m_icons;
};

void TestWinResources::initTestCase()
{
    const QString file = qEnvironmentVariableIsSet("STUNDENPLAN_RES_FILE")
                             ? qEnvironmentVariable("STUNDENPLAN_RES_FILE")
                             : QStringLiteral(STUNDENPLAN_RES);
    const QByteArray res = readFile(file);
    QVERIFY2(!res.isEmpty(), qPrintable(file));
    qInfo("the resources of %s", qPrintable(file));
    m_entries = readRes(res);
    for (const QStringList &words : expectedWords(QStringLiteral("icon"))) {
        QCOMPARE(words.size(), 3);
        m_icons << Icon{words[0].toInt(), words[1].toInt(), words[2] == QLatin1String("png")};
    }
    QVERIFY2(!m_icons.isEmpty(), STUNDENPLAN_RES_EXPECTED);
}

void TestWinResources::onlyIconsAndManifest()
{
    QStringList kinds;
    for (const Resource &r : m_entries)
        kinds << QStringLiteral("%1:%2").arg(r.type.toString(), r.name.toString());
    kinds.sort();
    QStringList expected;
    for (const QStringList &words : expectedWords(QStringLiteral("resource")))
        expected << words.join(QLatin1Char(':'));
    expected.sort();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(kinds, expected);
}

void TestWinResources::iconGroup()
{
    QHash<int, QByteArray> images;
    QByteArray group;
    for (const Resource &r : m_entries) {
        if (r.type.toInt() == RT_ICON)
            images.insert(r.name.toInt(), r.data);
        else if (r.type.toInt() == RT_GROUP_ICON)
            group = r.data;
    }
    QVERIFY(group.size() >= 6);
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(group.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(group.constData() + at); };
    QCOMPARE(u16(2), 1); // icons, not cursors
    QCOMPARE(u16(4), m_icons.size());
    QCOMPARE(group.size(), 6 + m_icons.size() * 14);

    for (int i = 0; i < m_icons.size(); ++i) {
        const int at = 6 + i * 14;
        const Icon &icon = m_icons.at(i);
        QCOMPARE(int(quint8(group.at(at))), icon.size % 256); // 0 stands for 256
        QCOMPARE(int(quint8(group.at(at + 1))), icon.size % 256);
        QCOMPARE(int(u16(at + 6)), icon.bitsPerPixel);
        const QByteArray image = images.value(u16(at + 12));
        QCOMPARE(quint32(image.size()), u32(at + 8));
        QCOMPARE(image.startsWith("\x89PNG\r\n\x1a\n"), icon.png);
        if (icon.png) {
            const QImage png = QImage::fromData(image, "PNG");
            QCOMPARE(png.size(), QSize(icon.size, icon.size));
            QCOMPARE(png.depth(), icon.bitsPerPixel);
            QVERIFY(png.hasAlphaChannel());
        } else {
            // A bitmap: its header, the XOR image twice as high with the mask.
            QCOMPARE(qFromLittleEndian<quint32>(image.constData()), 40u);
            QCOMPARE(qFromLittleEndian<qint32>(image.constData() + 4), icon.size);
            QCOMPARE(qFromLittleEndian<qint32>(image.constData() + 8), 2 * icon.size);
            QCOMPARE(int(qFromLittleEndian<quint16>(image.constData() + 14)), icon.bitsPerPixel);
        }
    }
}

void TestWinResources::manifest()
{
    QByteArray manifest;
    for (const Resource &r : m_entries)
        if (r.type.toInt() == RT_MANIFEST && r.name.toInt() == 1)
            manifest = r.data;
    QCOMPARE(manifest, readFile(QStringLiteral(STUNDENPLAN_MANIFEST)));

    // Every element with the attributes that matter, and nothing else (no
    // DPI awareness in particular).
    QStringList elements;
    QStringList path;
    QXmlStreamReader xml(manifest);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.name().toString();
            QStringList attributes;
            for (const auto &a : xml.attributes())
                if (a.name() != QLatin1String("name") || path.size() > 2)
                    attributes << a.name().toString() + QLatin1Char('=') + a.value().toString();
            attributes.sort();
            elements << path.join('/') + QLatin1Char('[') + attributes.join(',') + QLatin1Char(']');
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QStringList expected;
    for (const QStringList &words : expectedWords(QStringLiteral("manifest")))
        expected << words.join(QLatin1Char(' '));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(elements, expected);
}

QTEST_APPLESS_MAIN(TestWinResources)
#include "tst_winresources.moc"
