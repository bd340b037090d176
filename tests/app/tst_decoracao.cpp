// Form decoration: the icon and picture choices by name pattern, the help identifiers, the
// decoration of bare windows carrying named buttons, and F1 opening the manual.
#include "app/ajuda.h"
#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "app/tabela_help_ids.h"
#include "support/main_teste.h"
#include "support/recording_opener.h"
#include "support/recording_prompter.h"
#include "util/runtime_error.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Turns the chosen index into a key the data rows can state. An index below zero means that no
// pattern claimed the name, which the rows write as "<própria>", since such a window gets the
// store's own icon.
QString chaveIconeForm(const QString &nome)
{
    const auto &imagens = frmIcons::partilhado().imgForms();
    const int i = EscolheIconeForm(nome, imagens);
    return i < 0 ? QStringLiteral("<própria>") : imagens[i].chave;
}

// Same reading for buttons, but "<nenhuma>" stands for no picture at all: unlike a window, a
// button has no fallback icon.
QString chaveBotao(const QString &nome)
{
    const auto &imagens = frmIcons::partilhado().imgIcons();
    const int i = EscolheImagemBotao(nome, imagens);
    return i < 0 ? QStringLiteral("<nenhuma>") : imagens[i].chave;
}

// Icons have no equality of their own, so they are compared pixel by pixel, drawn at 16 by 16 to
// match the store's button pictures.
QImage imagem(const QIcon &icone) { return icone.pixmap(16, 16).toImage(); }

// The button belongs to `forma`, which deletes it, so tests keep plain pointers. Name and
// graphical mark must both be set before the form is decorated, because the picture is chosen from
// them at that moment.
template <typename B>
B *botao(QWidget *forma, const QString &nome, bool grafico)
{
    auto *b = new B(forma);
    b->setObjectName(nome);
    b->setProperty(PropriedadeGraphical, grafico);
    return b;
}

} // namespace

// Pattern choice is tested first on bare names, then through real windows, then through key
// presses. The help table and the manual's path are shared by the whole process, so a test that
// changes either one must not leave the change to the next.
class TstDecoracao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so an entry left in the help
    // table by a test that stopped half way does not reach the next one.
    void init() { Carrega_HelpIDs(); }

    void padroes_data();
    void padroes();
    void iconeForm_data();
    void iconeForm();
    void imagemSubstituidaSoPelaPrimeiraPeca();
    void imagemBotao_data();
    void imagemBotao();

    void tabelaHelpIds();
    void decoraJanelaComBotoes();
    void nadaDuranteInventario();
    void f1AbreOManual();
    void f1SemProgramaDizOndeEstaOManual();
    void caminhoDoManual_data();
    void caminhoDoManual();
};

void TstDecoracao::padroes_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<bool>("coincide");
    QTest::newRow("estrela") << "frmTabPassageiros" << "frmTab*" << true;
    QTest::newRow("estrela vazia") << "frmTab" << "frmTab*" << true;
    // Case is ignored throughout, but a pattern without wildcards must cover the whole name:
    // "cmdOK" meets "cmdOk", while "cmdOkay" in the next row does not.
    QTest::newRow("maiúsculas ignoradas") << "cmdOK" << "cmdOk" << true;
    QTest::newRow("exacto diferente") << "cmdOkay" << "cmdOk" << false;
    QTest::newRow("interrogação") << "cmdA1" << "cmd??" << true;
    QTest::newRow("interrogação curta") << "cmdA" << "cmd??" << false;
    QTest::newRow("cardinal dígito") << "cmd7" << "cmd#" << true;
    QTest::newRow("cardinal letra") << "cmdx" << "cmd#" << false;
    QTest::newRow("lista") << "cmdb" << "cmd[abc]" << true;
    QTest::newRow("intervalo") << "cmdm" << "cmd[a-z]" << true;
    QTest::newRow("lista negada") << "cmdb" << "cmd[!abc]" << false;
    QTest::newRow("lista negada fora") << "cmdx" << "cmd[!abc]" << true;
    // A bracket that is never closed matches nothing, not even the identical text, and must give
    // false rather than an error.
    QTest::newRow("colchete aberto") << "cmd[" << "cmd[" << false;
}

void TstDecoracao::padroes()
{
    QFETCH(QString, nome);
    QFETCH(QString, padrao);
    QFETCH(bool, coincide);
    QCOMPARE(CoincideNome(nome, padrao), coincide);
}

void TstDecoracao::iconeForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("chave");
    QTest::newRow("tabela") << "frmTabPassageiros" << "tabela";
    QTest::newRow("movimentos") << "frmMovViagens" << "movimentos";
    QTest::newRow("parâmetros") << "frmParamGeral" << "frmconfigura";
    QTest::newRow("acessos") << "frmAcessos" << "frmAcessos";
    QTest::newRow("calendário") << "frmDataCal" << "datacal";
    QTest::newRow("maiúsculas") << "FRMTABHOTEIS" << "tabela";
    QTest::newRow("login") << "frmLogin" << "<própria>";
    // The rights pattern has no trailing star, so one extra letter is enough to lose the icon;
    // compare "frmTabPassageiros", which a star lets through.
    QTest::newRow("acessos com mais") << "frmAcessosX" << "<própria>";
}

void TstDecoracao::iconeForm()
{
    QFETCH(QString, form);
    QFETCH(QString, chave);
    QCOMPARE(chaveIconeForm(form), chave);
}

// The order of the list and of the pieces inside each pattern decides the result, so sorting
// either would change which icon a window gets.
void TstDecoracao::imagemSubstituidaSoPelaPrimeiraPeca()
{
    // Before a picture is set every piece counts; after it, only a later image's first piece.
    const QList<ImagemLista> imagens{{1, QStringLiteral("a"), QStringLiteral("x*;;frmZ*")},
                                     {2, QStringLiteral("b"), QStringLiteral("nada;frmZ*")},
                                     {3, QStringLiteral("c"), QStringLiteral("frmZe*;outro")},
                                     {4, QStringLiteral("d"), QStringLiteral(";frmZ*")}};
    // Traced: "a" matches by its third piece and gives 0; "b" matches only by its second piece,
    // too late to count; "c" matches by its first and replaces it with 2; the first piece of "d"
    // is empty and matches nothing.
    QCOMPARE(EscolheIconeForm(QStringLiteral("frmZeta"), imagens), 2);
    // Here "c" does not match and "d" matches only by its second piece, so the 0 from "a" stays.
    QCOMPARE(EscolheIconeForm(QStringLiteral("frmZulu"), imagens), 0);
    // Nothing is chosen before "c", so its second piece still counts.
    QCOMPARE(EscolheIconeForm(QStringLiteral("outro"), imagens), 2);
    QCOMPARE(EscolheIconeForm(QStringLiteral("nenhum"), imagens), -1);
}

void TstDecoracao::imagemBotao_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("chave");
    QTest::newRow("fechar é porta, não cancelar") << "cmdFechar" << "door_16";
    QTest::newRow("ok em maiúsculas") << "cmdOK" << "msgok_16";
    QTest::newRow("adicionar") << "cmdAdicionarLinha" << "adicionar_16";
    QTest::newRow("eliminar") << "cmdEliminar" << "eliminar_16";
    QTest::newRow("cancelar") << "cmdCancelarTudo" << "msgcancelar_16";
    QTest::newRow("cancelar sem prefixo") << "Cancelar" << "msgcancelar_16";
    QTest::newRow("gravar") << "cmdGravarViagem" << "floppy_disk_16";
    // The prefix is part of what is matched: with "cmd" the button gets the confirming picture,
    // without it the table one. The two rows keep these patterns from being merged.
    QTest::newRow("selecionar") << "cmdSelecionar" << "msgok_16";
    QTest::newRow("selecionar sem prefixo") << "Selecionar" << "table_preferences_16";
    QTest::newRow("imprimir") << "cmdImprimir" << "impressora_16";
    QTest::newRow("exportar") << "cmdExportar" << "processamento_16";
    QTest::newRow("exportar documento") << "cmdExportDoc" << "documents_exchange_16";
    QTest::newRow("log") << "cmdLogGeral" << "spy_16";
    QTest::newRow("seguinte") << "cmdProcProx" << "arrow_right_blue_16";
    QTest::newRow("sem padrão") << "cmdXpto" << "<nenhuma>";
}

void TstDecoracao::imagemBotao()
{
    QFETCH(QString, nome);
    QFETCH(QString, chave);
    QCOMPARE(chaveBotao(nome), chave);
    if (chave != u"<nenhuma>")
        QVERIFY(!frmIcons::partilhado().imagemBotao(chave).isNull());
}

void TstDecoracao::tabelaHelpIds()
{
    clsFormsHelpIDCol &t = TabelaHelpIDs();
    QCOMPARE(t.Count(), 6);
    QCOMPARE(HelpIdDe(QStringLiteral("FRMABOUT")), 1);
    QCOMPARE(HelpIdDe(QStringLiteral("frmacessos")), 6);
    QCOMPARE(HelpIdDe(QStringLiteral("frmLogin")), 0);
    // Positions count from 1, so with six entries position 7 is the first outside; it gives null,
    // as an unknown key does, and does not throw.
    QCOMPARE(t.Item(1)->FormName, QStringLiteral("frmAbout"));
    QVERIFY(!t.Item(7));
    QVERIFY(!t.Item(QStringLiteral("nada")));
    // A key already there is the collection's failure, in any case.
    try {
        // Without a third argument the form's name serves as the key, so this collides with
        // "frmAbout" although the case differs.
        t.Add(QStringLiteral("FrmAbout"), 9);
        QFAIL("a repeated key was accepted");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), 457);
    }
    // The same form may appear twice under different keys. The lookup goes by key, not by form
    // name, which is why "OUTRA" finds 9.
    t.Add(QStringLiteral("frmAbout"), 9, QStringLiteral("outra"));
    QCOMPARE(HelpIdDe(QStringLiteral("OUTRA")), 9);
    t.Remove(QStringLiteral("outra"));
    QCOMPARE(t.Count(), 6);
    // Built anew, never added to.
    Carrega_HelpIDs();
    // `t` was taken before the reload and still shows the new content: the table is refilled in
    // place, so references held elsewhere stay valid.
    QCOMPARE(t.Count(), 6);
}

void TstDecoracao::decoraJanelaComBotoes()
{
    QWidget forma;
    forma.setObjectName(QStringLiteral("frmAcessos"));
    auto *fechar = botao<QPushButton>(&forma, QStringLiteral("cmdFechar"), true);
    auto *comImagem = botao<QPushButton>(&forma, QStringLiteral("cmdGravar"), true);
    const QPixmap propria = frmIcons::partilhado().imagemBotao(QStringLiteral("spy_16"));
    // A picture set beforehand must survive decoration. "spy_16" is used because it is not what a
    // save button's name would choose, so an overwrite would show.
    comImagem->setIcon(QIcon(propria));
    auto *padrao = botao<QPushButton>(&forma, QStringLiteral("cmdEliminar"), false);
    auto *caixa = botao<QCheckBox>(&forma, QStringLiteral("chkQualquer"), true);
    auto *opcao = botao<QRadioButton>(&forma, QStringLiteral("cmdOk"), true);
    auto *ferramenta = botao<QToolButton>(&forma, QStringLiteral("cmdImprimir"), true);

    Prepara_Form(&forma);

    const frmIcons &store = frmIcons::partilhado();
    QCOMPARE(forma.property(PropriedadeHelpContextID).toInt(), 6);
    QCOMPARE(imagem(forma.windowIcon()), imagem(store.iconeForm(QStringLiteral("frmAcessos"))));
    QCOMPARE(imagem(fechar->icon()), store.imagemBotao(QStringLiteral("door_16")).toImage());
    QCOMPARE(imagem(comImagem->icon()), propria.toImage());
    QVERIFY(padrao->icon().isNull());
    QVERIFY(caixa->icon().isNull());
    QCOMPARE(imagem(opcao->icon()), store.imagemBotao(QStringLiteral("msgok_16")).toImage());
    // The name alone would earn "impressora_16" and the button is marked graphical, so it is the
    // tool button's type that keeps it without a picture.
    QVERIFY(ferramenta->icon().isNull());

    // A window no pattern names gets the store's own icon and no help identifier.
    QWidget outra;
    outra.setObjectName(QStringLiteral("frmLogin"));
    Decora_Form(&outra, true, false);
    QCOMPARE(imagem(outra.windowIcon()), imagem(store.icone()));
    QCOMPARE(imagem(IconeAplicacao()), imagem(store.icone()));
    // An identifier of 0 is not written: the property stays absent, so "no help" is told by its
    // absence and not by a zero.
    QVERIFY(!outra.property(PropriedadeHelpContextID).isValid());

    // Help identifier only: neither icon nor pictures.
    QWidget previsao;
    previsao.setObjectName(QStringLiteral("frmAbout"));
    auto *ok = botao<QPushButton>(&previsao, QStringLiteral("cmdOk"), true);
    // A window without an icon of its own reports the application's, so testing for null would
    // prove nothing; an unchanged cache key shows that none was set.
    const qint64 iconeAntes = previsao.windowIcon().cacheKey();
    Decora_Form(&previsao, false, false);
    QCOMPARE(previsao.property(PropriedadeHelpContextID).toInt(), 1);
    QVERIFY(ok->icon().isNull());
    QCOMPARE(previsao.windowIcon().cacheKey(), iconeAntes);
}

void TstDecoracao::nadaDuranteInventario()
{
    QWidget forma;
    forma.setObjectName(QStringLiteral("frmAcessos"));
    auto *fechar = botao<QPushButton>(&forma, QStringLiteral("cmdFechar"), true);
    {
        // The mode lasts as long as this object, hence the inner block. Outside it the same window
        // would get identifier 6 and its close button "door_16".
        ModoInventario inventario;
        Prepara_Form(&forma);
    }
    QVERIFY(!forma.property(PropriedadeHelpContextID).isValid());
    QVERIFY(fechar->icon().isNull());
}

void TstDecoracao::f1AbreOManual()
{
    RecordingOpener opener;
    FiltroAjuda filtro;
    Ajuda::DefineFicheiro(QStringLiteral("/opt/zelvani/manual_Zelvani/index.html"));

    QWidget acessos;
    acessos.setObjectName(QStringLiteral("frmAcessos"));
    auto *campo = new QLineEdit(&acessos);
    Prepara_Form(&acessos);
    acessos.show();
    acessos.activateWindow();
    // Keyboard focus is only granted in the active window, so the test waits for activation before
    // giving it to the field.
    QVERIFY(QTest::qWaitForWindowActive(&acessos));
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_F1);
    QCOMPARE(opener.calls.size(), 1);
    // The key goes to the field, but the identifier comes from the window that holds it: 6 for
    // "frmAcessos" becomes the fragment "#6". The owner passed on is likewise the window.
    QCOMPARE(opener.calls[0].endereco.toString(), QStringLiteral("file:///opt/zelvani/manual_Zelvani/index.html#6"));
    QCOMPARE(opener.calls[0].dono.data(), &acessos);
    // Typed into the field: nothing.
    QCOMPARE(campo->text(), QString());

    // A window without identifier opens the start page.
    QWidget outra;
    outra.setObjectName(QStringLiteral("frmTabHoteis"));
    auto *botaoOutra = new QPushButton(&outra);
    Prepara_Form(&outra);
    outra.show();
    outra.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&outra));
    botaoOutra->setFocus();
    QTest::keyClick(botaoOutra, Qt::Key_F1);
    QCOMPARE(opener.calls.size(), 2);
    QCOMPARE(opener.calls[1].endereco.toString(), QStringLiteral("file:///opt/zelvani/manual_Zelvani/index.html"));

    // Other keys and F1 with a modifier are not the help's.
    QTest::keyClick(botaoOutra, Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(botaoOutra, Qt::Key_F2);
    QCOMPARE(opener.calls.size(), 2);

    // No help file yet: nothing opens.
    Ajuda::DefineFicheiro(QString());
    QVERIFY(!Ajuda::Abre(6));
    QCOMPARE(opener.calls.size(), 2);
}

void TstDecoracao::f1SemProgramaDizOndeEstaOManual()
{
    RecordingOpener opener;
    opener.resposta = false; // no program opens the manual
    RecordingPrompter prompter;
    FiltroAjuda filtro;
    const QString manual = QStringLiteral("/opt/zelvani/manual_Zelvani/index.html");
    Ajuda::DefineFicheiro(manual);

    QWidget forma;
    forma.setObjectName(QStringLiteral("frmAcessos"));
    auto *campo = new QLineEdit(&forma);
    Prepara_Form(&forma);
    forma.show();
    forma.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&forma));
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_F1);
    // The failed opening is tried once only, and a single message follows it, giving the full path
    // so that the user can open the manual by hand.
    QCOMPARE(opener.calls.size(), 1);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("messageBox")});
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("Não foi possível abrir o manual: nenhum programa deste computador abre o ficheiro."
                            "\r\n\r\nO manual está em:\r\n")
                 + manual);
    QCOMPARE(prompter.calls[0].icon, int(IconeCaixa::Exclamacao));

    // A program that opens it: no message.
    opener.resposta = true;
    QTest::keyClick(campo, Qt::Key_F1);
    QCOMPARE(opener.calls.size(), 2);
    // Still 1, the message from the first attempt: success adds none.
    QCOMPARE(prompter.calls.size(), 1);
    Ajuda::DefineFicheiro(QString());
}

void TstDecoracao::caminhoDoManual_data()
{
    QTest::addColumn<QString>("pasta");
    QTest::newRow("sem barra") << "/opt/zelvani";
    QTest::newRow("com barra") << "/opt/zelvani/";
}

void TstDecoracao::caminhoDoManual()
{
    QFETCH(QString, pasta);
    // Both rows expect the same path, so a folder already ending in a slash must not produce a
    // double one.
    QCOMPARE(Ajuda::CaminhoFicheiro(pasta), QStringLiteral("/opt/zelvani/manual_Zelvani/index.html"));
}

ZELVANI_TEST_MAIN(TstDecoracao)
#include "tst_decoracao.moc"
