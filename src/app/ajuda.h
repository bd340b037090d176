#pragma once
// The program's help: an HTML manual beside the program, opened through the desktop opener at
// the help identifier of the window in front when F1 is pressed.

#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;

namespace Ajuda {

// The manual's start page in the program's folder, joined with exactly one "/".
QString CaminhoFicheiro(const QString &pastaPrograma);
// The program's help file (set once at start-up; "" before).
void DefineFicheiro(const QString &caminho);
QString Ficheiro();

// The address of the file at an identifier: the start page for 0, "#<id>" otherwise; an
// empty address when no file is set.
QUrl Endereco(qint32 helpContextID);
// The identifier F1 uses from a widget: the first non-zero "HelpContextID" of the widget or of
// its parents up to its window; 0 when none.
qint32 IdentificadorDe(const QWidget *w);
// Opens the manual at the identifier; false when no file is set or the desktop refused.
bool Abre(qint32 helpContextID, QWidget *dono = nullptr);
// Tells the user that no program could open the manual, and where the manual is.
void AvisaSemLeitor(const QString &caminho);

} // namespace Ajuda

// F1 anywhere in the program's windows opens the manual. One per program, on the application.
class FiltroAjuda final : public QObject {
    Q_OBJECT
public:
    FiltroAjuda();
    ~FiltroAjuda() override;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;
};
