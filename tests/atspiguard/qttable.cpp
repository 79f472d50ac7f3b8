// A plain Qt Widgets program, with nothing of ours in it: the program that
// the reproducers of the AT-SPI guard's fault table (reproducers.txt) send
// their requests to, so that each fault can be shown to Qt on Qt alone.
// Every widget is here for some row; the screen reader's way of finding one
// is its accessible name, which is why a few have one set.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt table"));
    auto *layout = new QVBoxLayout(&window);

    auto *table = new QTableWidget(2, 2);
    table->setAccessibleName(QStringLiteral("Timetable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Mon"), QStringLiteral("Tue")});
    table->setVerticalHeaderLabels({QStringLiteral("1"), QStringLiteral("2")});
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Maths")));
    table->setItem(0, 1, new QTableWidgetItem(QStringLiteral("German")));
    table->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Music")));
    table->setItem(1, 1, new QTableWidgetItem(QStringLiteral("Sport")));
    layout->addWidget(table);

    // Rows, each with its header, and not one column yet.
    auto *rooms = new QTableWidget(2, 0);
    rooms->setAccessibleName(QStringLiteral("Rooms"));
    layout->addWidget(rooms);

    // A widget with no editable text.
    layout->addWidget(new QPushButton(QStringLiteral("OK")));

    auto *room = new QLineEdit(QStringLiteral("Room 101"));
    room->setAccessibleName(QStringLiteral("Room"));
    layout->addWidget(room);

    // A font family may have a semicolon in its name. Qt escapes it in the
    // text's attributes, but its AT-SPI bridge splits them at every
    // semicolon: the family's attribute breaks in two, and the second half
    // has no value.
    auto *notes = new QTextEdit;
    notes->setAccessibleName(QStringLiteral("Notes"));
    QTextCharFormat family;
    family.setFontFamilies({QStringLiteral("Sans;Serif")});
    notes->textCursor().insertText(QStringLiteral("Bring a pencil"), family);
    layout->addWidget(notes);

    // The label's buddy lives in a window that is never shown, so that it
    // has no QWindow; a client reaches it through the label's relations.
    QWidget neverShown;
    auto *note = new QLineEdit(QStringLiteral("Room 102"), &neverShown);
    auto *label = new QLabel(QStringLiteral("&Note:"));
    label->setBuddy(note);
    layout->addWidget(label);

    window.show();
    return app.exec();
}
