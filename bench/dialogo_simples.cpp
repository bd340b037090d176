// The start-up benchmark's anchor: a bare Qt dialog with one line edit, shown, and the end (as
// the program's installation check ends once its login window is shown).
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialogo;
    auto *disposicao = new QVBoxLayout(&dialogo);
    disposicao->addWidget(new QLineEdit(&dialogo));
    dialogo.show();
    return 0;
}
