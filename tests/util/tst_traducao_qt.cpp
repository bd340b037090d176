// Qt's own texts in Portuguese once the program's translation is loaded: the standard buttons,
// the file chooser and the text fields' context menu; Portugal's words where it has them,
// Brazil's where it has none.
#include "support/main_teste.h"
#include "util/traducao_qt.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Lists the visible wording of the menu in order, without separators. The part after a tab is the
// shortcut and is cut off, so "&Copiar" compares equal whatever key goes with it.
QStringList accoesDoMenu(QLineEdit &campo)
{
    // createStandardContextMenu() hands ownership to the caller.
    std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
    QStringList textos;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            textos << a->text().section(u'\t', 0, 0);
    return textos;
}

// A missing label gives "<nenhum>", so the comparison fails with a readable text instead of a null
// pointer being followed.
QString rotulo(const QFileDialog &d, const char *nome)
{
    const auto *l = d.findChild<QLabel *>(QLatin1String(nome));
    return l ? l->text() : QStringLiteral("<nenhum>");
}

} // namespace

// The translation holds only while a TraducaoQt object is alive, so each slot makes its own before
// asking for a text or building a widget.
class TstTraducaoQt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textosTraduzidos_data();
    void textosTraduzidos();
    void seletorEMenuDoCampo();
    void semTraducaoDepois();
};

// Context and source text must match Qt's own exactly, including "&" and ":", because translate()
// hands back the source text when it finds no entry.
void TstTraducaoQt::textosTraduzidos_data()
{
    QTest::addColumn<QString>("contexto");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("traduzido");
    QTest::newRow("cancelar") << "QPlatformTheme" << "Cancel" << "Cancelar";
    QTest::newRow("sim") << "QPlatformTheme" << "&Yes" << "&Sim";
    QTest::newRow("procurar em") << "QFileDialog" << "Look in:" << "Procurar em:";
    QTest::newRow("nome do ficheiro") << "QFileDialog" << "File &name:" << "&Nome do Ficheiro:";
    // Both translations are loaded, so this row depends on Portugal's being asked first.
    QTest::newRow("de Portugal, não do Brasil") << "QFileDialog" << "Show &hidden files"
                                                << "Mostrar ficheiros &escondidos";
    QTest::newRow("seleccionar tudo") << "QLineEdit" << "Select All" << "Seleccionar Tudo";
    QTest::newRow("fechar, só do Brasil") << "QPlatformTheme" << "Close" << "Fechar";
    QTest::newRow("voltar, só do Brasil") << "QFileDialog" << "Go back" << "Voltar";
}

void TstTraducaoQt::textosTraduzidos()
{
    QFETCH(QString, contexto);
    QFETCH(QString, texto);
    QFETCH(QString, traduzido);
    TraducaoQt traducao;
    // A translation that did not load fails here, before it can show up as a puzzling wrong text.
    QVERIFY(traducao.portugal());
    QVERIFY(traducao.brasil());
    QCOMPARE(QCoreApplication::translate(contexto.toLatin1().constData(), texto.toUtf8().constData()), traduzido);
}

void TstTraducaoQt::seletorEMenuDoCampo()
{
    TraducaoQt traducao;
    QLineEdit campo;
    QCOMPARE(accoesDoMenu(campo), (QStringList{QStringLiteral("&Desfazer"), QStringLiteral("&Refazer"),
                                                QStringLiteral("Cor&tar"), QStringLiteral("&Copiar"),
                                                QStringLiteral("Co&lar"), QStringLiteral("Apagar"),
                                                QStringLiteral("Seleccionar Tudo")}));

    // Qt's own file chooser, as the program shows it where the desktop offers none.
    QFileDialog seletor(nullptr, QString(), QDir::tempPath());
    // A native chooser would not fill the Qt labels and buttons looked up below by object name.
    seletor.setOption(QFileDialog::DontUseNativeDialog);
    QCOMPARE(rotulo(seletor, "lookInLabel"), QStringLiteral("Procurar em:"));
    QCOMPARE(rotulo(seletor, "fileNameLabel"), QStringLiteral("&Nome do Ficheiro:"));
    const auto *botoes = seletor.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(botoes);
    QCOMPARE(botoes->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

void TstTraducaoQt::semTraducaoDepois()
{
    {
        TraducaoQt traducao;
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    }
    // With the object destroyed, the English source text comes back: nothing stays installed.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

ZELVANI_TEST_MAIN(TstTraducaoQt)
#include "tst_traducao_qt.moc"
