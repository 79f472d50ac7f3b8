// The toolkit's floor: the cheapest Qt Widgets window with the program's
// title and client size, which closes on the key C.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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
    window.show();
    return application.exec();
}
