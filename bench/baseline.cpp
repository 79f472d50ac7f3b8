// The toolkit's floor: the cheapest Qt Widgets window with the program's
// title and client size, which closes on the key C. Built with
// BASELINE_LABEL it also shows one label: the first text drawn makes Qt load
// its font database, a cost that grows with the fonts a machine has
// installed and that the program pays too, so the label window is the floor
// for a window that draws any text at all.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#ifdef BASELINE_LABEL
#include <QLabel>
#endif

class Window : public QWidget
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_C)
            close();
    }
};

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("Stundenplan"));
    window.setGeometry(524, 226, 446, 515);
#ifdef BASELINE_LABEL
    QLabel label(QStringLiteral("Stundenplan erzeugen"), &window);
    label.move(8, 8);
#endif
    window.show();
    return application.exec();
}
