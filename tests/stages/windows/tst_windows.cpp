// What only a Windows build does, checked in the real window on Qt's windows
// platform: the tick count, the default GUI font and the style. That both
// grids show every row and every text fits with that font is
// tst_mainwindow's and tst_textfit's, which the stage runs beside it.
// The Windows stage runs it under Wine at 100 %, 150 % and 200 %, each in a
// prefix of that DPI, which STUNDENPLAN_EXPECTED_DPI names; it runs as well
// on Windows itself, at whatever DPI the display has.
#include "programrun.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QProxyStyle>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// The system's default GUI font as GDI draws it: the face it chose for the
// stock object's description and the description itself.
struct GuiFont
{
    QString face;
    LOGFONTW description{};

    static GuiFont get()
    {
        GuiFont font;
        const HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
        GetObjectW(stock, sizeof font.description, &font.description);
        font.face = faceOf(stock);
        return font;
    }

    // The face GDI draws a font with.
    static QString faceOf(HGDIOBJ gdiFont)
    {
        HDC dc = GetDC(nullptr);
        const HGDIOBJ previous = SelectObject(dc, gdiFont);
        wchar_t face[LF_FACESIZE] = {};
        QString name;
        if (GetTextFaceW(dc, LF_FACESIZE, face) > 0)
            name = QString::fromWCharArray(face);
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        return name;
    }
};

// A system colour (GetSysColor), as the common controls take it.
QColor systemColour(int index)
{
    const COLORREF colour = GetSysColor(index);
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void platform();
    void style();
    void defaultFont();
    void titleFace();
    void systemColours();
    void tickCount();

private:
    std::unique_ptr<ProgramRun> m_run;
};

void TestWindows::init()
{
    m_run = std::make_unique<ProgramRun>();
    QVERIFY(showMainWindow());
}

void TestWindows::cleanup()
{
    m_run.reset();
}

void TestWindows::platform()
{
    // Not offscreen or minimal: the window is a real Windows window.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
    QVERIFY(fstundenplan->winId() != 0);
    QVERIFY(IsWindow(reinterpret_cast<HWND>(fstundenplan->winId())));
}

void TestWindows::style()
{
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(proxy);
    // The native style, which the deployed plugin provides, under the proxy
    // that keeps the grid lines light grey.
    QCOMPARE(proxy->baseStyle()->name(), QStringLiteral("windowsvista"));
    QCOMPARE(fstundenplan->tstundenplan->style(), QApplication::style());
    QCOMPARE(QRgb(QApplication::style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr,
                                                   fstundenplan->tstundenplan)),
             qRgb(192, 192, 192));
}

void TestWindows::defaultFont()
{
    const GuiFont gui = GuiFont::get();
    QVERIFY(!gui.face.isEmpty());
    qInfo("[figures] default GUI font \"%ls\", %ld px, drawn with \"%ls\"",
          gui.description.lfFaceName, gui.description.lfHeight, qUtf16Printable(gui.face));
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    qInfo("Qt's general font: \"%s\", %d px", qPrintable(QFontInfo(general).family()),
          QFontInfo(general).pixelSize());
    // A negative height in a font's description is its character height, in
    // pixels of the system's DPI; Qt's scaling covers the DPI, so the font
    // takes the height the description has at 96 DPI.
    QVERIFY(gui.description.lfHeight < 0);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    qInfo("system DPI %d, scale %.2f", dpi, fstundenplan->devicePixelRatioF());
    bool expected = false;
    const int expectedDpi = qEnvironmentVariableIntValue("STUNDENPLAN_EXPECTED_DPI", &expected);
    if (expected)
        QCOMPARE(dpi, expectedDpi);
    QCOMPARE(fstundenplan->devicePixelRatioF(), dpi / 96.0);
    const QFont font = QApplication::font();
    QCOMPARE(font.pixelSize(), MulDiv(-gui.description.lfHeight, 96, dpi));
    // Qt draws with the face GDI chose, not with a fallback of its own.
    QCOMPARE(QFontInfo(font).family(), gui.face);
    for (TStringGrid *grid : {fstundenplan->tstundenplan, fstundenplan->tstatistik}) {
        QCOMPARE(QFontInfo(grid->font()).family(), gui.face);
        QCOMPARE(grid->font().pixelSize(), font.pixelSize());
    }
}

void TestWindows::titleFace()
{
    // The title asks for Arial; it is drawn with the face GDI takes for
    // Arial (under Wine the prefix's replacement), as Windows' own controls
    // would draw it, not with a fallback of Qt's.
    LOGFONTW arial{};
    arial.lfHeight = -21;
    wcscpy_s(arial.lfFaceName, LF_FACESIZE, L"Arial");
    const HFONT font = CreateFontIndirectW(&arial);
    const QString face = GuiFont::faceOf(font);
    DeleteObject(font);
    QVERIFY(!face.isEmpty());
    QCOMPARE(QFontInfo(fstundenplan->lthema->font()).family(), face);
}

void TestWindows::systemColours()
{
    // The colours of the display settings: the button face behind the
    // controls and in the grids' header cells, the window colour in their
    // data cells, the window text.
    const QPalette palette = fstundenplan->palette();
    QCOMPARE(palette.color(QPalette::Window), systemColour(COLOR_BTNFACE));
    QCOMPARE(palette.color(QPalette::Button), systemColour(COLOR_BTNFACE));
    QCOMPARE(palette.color(QPalette::Base), systemColour(COLOR_WINDOW));
    QCOMPARE(palette.color(QPalette::WindowText), systemColour(COLOR_WINDOWTEXT));
    const QPalette grid = fstundenplan->tstundenplan->palette();
    QCOMPARE(grid.color(QPalette::Button), systemColour(COLOR_BTNFACE));
    QCOMPARE(grid.color(QPalette::Base), systemColour(COLOR_WINDOW));
}

void TestWindows::tickCount()
{
    // The system's tick count itself, which the seed comes from.
    const DWORD before = GetTickCount();
    const quint32 ticks = RandomSource::tickCount();
    const DWORD after = GetTickCount();
    QVERIFY2(ticks - before <= after - before,
             qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(ticks).arg(before).arg(after)));
    // It wraps at 2^32: the low half of the 64-bit count.
    const quint32 low = quint32(GetTickCount64());
    QVERIFY(low - ticks < 1000u);
}

QTEST_APPLESS_MAIN(TestWindows)
#include "tst_windows.moc"
