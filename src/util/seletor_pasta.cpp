#include "util/seletor_pasta.h"

#include <QFileDialog>

namespace {

class SeletorPastaDialogo final : public SeletorPasta {
public:
    QString escolherPasta(QWidget *dono, const QString &titulo) override
    {
        // Existing folders of the file system only, as the original picker allowed.
        return QFileDialog::getExistingDirectory(dono, titulo, QString(), QFileDialog::ShowDirsOnly);
    }
};

SeletorPastaDialogo g_dialogo;
SeletorPasta *g_actual = &g_dialogo;

} // namespace

SeletorPasta &SeletorPasta::actual() { return *g_actual; }

SeletorPasta *SeletorPasta::instalar(SeletorPasta *s)
{
    SeletorPasta *antigo = g_actual;
    g_actual = s ? s : &g_dialogo;
    return antigo;
}
