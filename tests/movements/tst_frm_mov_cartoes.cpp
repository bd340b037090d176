// The card screen offscreen on a database built by the schema pass, with the recording
// prompter: its registration, an empty table, add/save/edit/delete round trips in movcartoes,
// movdocumentos and loggeral, the save's checks, a number taken meanwhile, the per-user filters
// written at close and read at the next opening, the card-number warning, the keys that load a
// card and the documents' history.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "controls/valor.h"
#include "lists/grid_view.h"
#include "lists/historico_documentos.h"
#include "lists/historico_documentos_entrada.h"
#include "lists/mervo_listas.h"
#include "movements/ecras_movements.h"
#include "movements/frm_mov_cartoes.h"
#include "support/recording_prompter.h"
#include "util/sessao.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace apoio_viagens;

namespace {

// Looks up a child widget by object name and by type, so T has to match the real class:
// chkPesquisa, for one, is found as a QPushButton, not as a QCheckBox. A miss ends the run through
// qFatal, which is why callers use the result without a null check.
template <typename T = QLineEdit>
T *campo(const QWidget &f, const char *nome)
{
    T *w = f.findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("no %s", nome);
    return w;
}

// The tests read this label to tell which record the screen holds: a ten-digit number for a stored
// card, NovoRegisto while one is being added, empty when the table has no cards.
QString rotulo(const QWidget &f)
{
    return campo<QLabel>(f, "lblIdProcesso")->text();
}

// The grid's rows as "card|reason|value cell", in display order.
QStringList grelha(const QWidget &f)
{
    // Grid rows count from 1, so the loop runs up to and including linhas(); an empty grid gives
    // an empty list.
    auto *g = campo<GridView>(f, "lvwTabela");
    QStringList r;
    for (int i = 1; i <= g->linhas(); ++i)
        r << QStringList{MervoListas::lvw_GetValue(g, i, QStringLiteral("Cartao")),
                         MervoListas::lvw_GetValue(g, i, QStringLiteral("Motivo")),
                         MervoListas::lvw_GetValue(g, i, QStringLiteral("CartaoValor"))}
                 .join(u'|');
    return r;
}

// Fills the three fields the save insists on and nothing else; reason, dates and check boxes keep
// what the screen had. The value goes through m(), so it is written with a decimal point.
void preenche(const QWidget &f, const QString &cartao, const char *valor, const QString &centro)
{
    campo(f, "txtCartao")->setText(cartao);
    campo<Valor>(f, "evalCartaoValor")->setValor(m(valor));
    campo(f, "txtCentroCusto")->setText(centro);
}

// sendEvent delivers the key before it returns, so the label can be compared on the very next
// line. repeticao marks the event as auto-repeat, which is how Qt reports the release and press
// pairs of a key held down.
void tecla(QWidget *w, QEvent::Type tipo, int t, bool repeticao = false)
{
    QKeyEvent e(tipo, t, Qt::NoModifier, QString(), repeticao);
    QApplication::sendEvent(w, &e);
}

} // namespace

// QtTest runs init() and cleanup() around every test function and every data row, so no test sees
// rows or recorded prompts left by another. Each screen is a local of its test and is gone before
// cleanup() takes the database away.
class TstFrmMovCartoes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void registoDoEcra();
    void tabelaVazia();
    void adicionaGravaAlteraElimina();
    void verificacoes_data();
    void verificacoes();
    void numeroTomadoFicaNovoRegisto();
    void eliminarEmModoAdicao();
    void filtrosPorUtilizador();
    void avisoDeNumeroExistente();
    void teclasQueCarregam();
    void documentos();

private:
    // QSqlDatabase copies share one connection, so returning it by value is cheap; it is only
    // usable between init() and cleanup().
    QSqlDatabase db() const { return m_bd->connection(); }
    // Building and loading are two steps: Carrega() is what reads the table. Rows a test wants in
    // the first grid must be inserted before this call.
    std::unique_ptr<frmMovCartoes> abre()
    {
        auto f = std::make_unique<frmMovCartoes>();
        f->Carrega();
        return f;
    }
    // The two cards differ in facturado (0 and 1), which the filter test relies on, and their
    // numbers make 0000000003 the next one drawn. The NULL in concluido covers a card where that
    // flag was never set.
    void doisCartoes()
    {
        executa(db(), QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, motivo, cartaovalor, centrocusto, "
                                     "facturado, concluido) VALUES "
                                     "('0000000001', 'A-1', 'Primeiro', 150, 'CC1', 0, 0), "
                                     "('0000000002', 'B-2', 'Segundo', 1500.5, 'CC2', 1, NULL)"));
    }
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RecordingPrompter> m_prompter;
};

void TstFrmMovCartoes::init()
{
    m_bd = baseDados(QStringLiteral("frm_cartoes"));
    m_prompter = std::make_unique<RecordingPrompter>();
}

void TstFrmMovCartoes::cleanup()
{
    // The prompter goes first and the database last, the reverse of init().
    m_prompter.reset();
    m_bd.reset();
}

void TstFrmMovCartoes::registoDoEcra()
{
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasMovements(registo);
    const EntradaEcra *e = registo.entrada(u"frmMovCartoes");
    QVERIFY(e && e->temFabrica());
    QCOMPARE(registo.problemas(), QStringList());
    const auto w = e->constroi();
    QCOMPARE(w->windowTitle(), frmMovCartoes::Caption);
    // No columns yet, because the registry's factory only builds the screen and Carrega() has not
    // run.
    QCOMPARE(campo<GridView>(*w, "lvwTabela")->colunas(), 0);
    // The window is never shown, so isVisible() would be false for everything; isVisibleTo() asks
    // whether the frame would appear if the window did.
    QVERIFY(!campo<QFrame>(*w, "fraPesquisa")->isVisibleTo(w.get()));
}

void TstFrmMovCartoes::tabelaVazia()
{
    const auto f = abre();
    QCOMPARE(grelha(*f), QStringList());
    QCOMPARE(rotulo(*f), QString());
    // Without a card, delete and documents return silently, while the save below does speak. The
    // empty-calls check has to stand between them.
    f->cmdEliminar_Click();
    f->cmdFicheiros_Click(); // no history opens without a card
    QVERIFY(m_prompter->calls.isEmpty());
    f->cmdGravar_Click();
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.first().mensagem, QStringLiteral("Registo sem ID de processo!"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("0"));
}

void TstFrmMovCartoes::adicionaGravaAlteraElimina()
{
    doisCartoes();
    const auto f = abre();
    // The value cell is padded on the left to 12 characters: "150,00" has 6 and gets 6 spaces,
    // "1.500,50" has 8 and gets 4.
    QCOMPARE(grelha(*f), QStringList({"A-1|Primeiro|      150,00", "B-2|Segundo|    1.500,50"}));
    // The last card in sorted order is shown.
    QCOMPARE(rotulo(*f), QStringLiteral("0000000002"));
    QVERIFY(campo<QLabel>(*f, "lblCentroCusto")->text().contains(QStringLiteral("Produção")));
    QVERIFY(campo<QCheckBox>(*f, "chkFacturado")->isChecked());
    QVERIFY(!campo<QPushButton>(*f, "cmdFicheiros")->isHidden());

    f->cmdAdicionar_Click();
    QCOMPARE(rotulo(*f), frmMovCartoes::NovoRegisto);
    QVERIFY(campo<QPushButton>(*f, "cmdFicheiros")->isHidden());
    QCOMPARE(campo(*f, "txtCartao")->text(), QString());
    // The document is filed in advance under the number the save will draw, 0000000003 after two
    // cards, and marked 'N'. The save must turn it to 'S', which is checked below.
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) "
                                 "VALUES ('Cartao_0000000003', '1', 'N')"));
    // Quotes, a backslash and, in the reason, an SQL comment mark have to reach the table
    // unchanged.
    preenche(*f, QStringLiteral("C-3 '\"\\"), "20.5", QStringLiteral("CC3"));
    campo<QPlainTextEdit>(*f, "txtMotivo")->setPlainText(QStringLiteral("Motivo'; --"));
    campo<Edatas>(*f, "edatPagamentoAlertData")->setConteudoAMD(QStringLiteral("2024-05-31"));
    campo<QCheckBox>(*f, "chkPagamento")->setChecked(true);
    f->cmdGravar_Click();
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(m_prompter->operations().join(u',')));
    // In PostgreSQL one NULL makes the whole || chain NULL, so this match also proves that no
    // column is NULL: the loading date left blank is stored as an empty string and concluido as 0.
    // The value 20.5 comes back as 20.5000, with the column's four decimals.
    QCOMPARE(valor(db(), QStringLiteral("SELECT idprocesso || '|' || cartao || '|' || motivo || '|' || cartaovalor || '|' "
                                        "|| datacarregamento || '|' || pagamentoalertdata || '|' || pagamento || '|' "
                                        "|| concluido FROM movcartoes WHERE cartao LIKE 'C-3%'")),
             QStringLiteral("0000000003|C-3 '\"\\|Motivo'; --|20.5000||2024-05-31|1|0"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT gravado FROM movdocumentos")), QStringLiteral("S"));
    // The reload shows the saved card under its number.
    QCOMPARE(rotulo(*f), QStringLiteral("0000000003"));
    QCOMPARE(grelha(*f).size(), 3);
    QVERIFY(!campo<QPushButton>(*f, "cmdFicheiros")->isHidden());

    // The screen now holds the stored card 0000000003, so this second save is an update. Only the
    // value changes, hence a single field in the log's detail.
    campo<Valor>(*f, "evalCartaoValor")->setValor(m("21"));
    f->cmdGravar_Click();
    QCOMPARE(linhas(db(), QStringLiteral("SELECT accao, descricao FROM loggeral ORDER BY numregisto")),
             QStringList({"Adicionou|Processo: 0000000003  Nº Cartão: C-3 '\"\\",
                          "Alterou|Processo: 0000000003  Nº Cartão: C-3 '\"\\"}));
    QCOMPARE(valor(db(), QStringLiteral("SELECT detalhe FROM loggeral ORDER BY numregisto DESC LIMIT 1")),
             QStringLiteral("[CartaoValor] 20,5 -> 21"));

    // Esc answers "&Não": nothing is deleted.
    m_prompter->answers = {RecordingPrompter::Esc};
    f->cmdEliminar_Click();
    QCOMPARE(m_prompter->calls.first().operation, QStringLiteral("alertYesNo"));
    QCOMPARE(m_prompter->calls.first().titulo, QStringLiteral("Eliminação de Registos"));
    QCOMPARE(m_prompter->calls.first().pergunta, QStringLiteral("Confirma a Eliminação do Registo Seleccionado?"));
    QCOMPARE(m_prompter->calls.first().icon, 1);
    QCOMPARE(m_prompter->calls.first().escAnswer, 2);
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("3"));

    // Forgets the Esc exchange.
    m_prompter->clear();
    f->cmdEliminar_Click(); // Enter: "&Sim"
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso FROM movcartoes ORDER BY 1")),
             QStringList({"0000000001", "0000000002"}));
    // Deleting the card takes its document row along.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movdocumentos")), QStringLiteral("0"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT accao || '|' || descricao FROM loggeral ORDER BY numregisto DESC LIMIT 1")),
             QStringLiteral("Eliminou|Processo: 0000000003  Nº Cartão: C-3 '\"\\"));
    // With its card gone, the screen falls back to the last one left.
    QCOMPARE(rotulo(*f), QStringLiteral("0000000002"));
}

void TstFrmMovCartoes::verificacoes_data()
{
    QTest::addColumn<QString>("cartao");
    QTest::addColumn<QString>("valorCartao");
    QTest::addColumn<QString>("centro");
    QTest::addColumn<QString>("mensagem");
    // Each row breaks a single check, so the message tells which one fired. The blank number and
    // centre are made of spaces: text that is not empty but must still be refused.
    QTest::newRow("blank number") << "  " << "10" << "CC1" << "Não definiu o Nº de Cartão!";
    QTest::newRow("value 0") << "X" << "0" << "CC1" << "Não definiu o Valor do Cartão!";
    QTest::newRow("negative value") << "X" << "-1" << "CC1" << "Não definiu o Valor do Cartão!";
    QTest::newRow("blank centre") << "X" << "10" << " " << "Não definiu o Centro de Custo!";
}

void TstFrmMovCartoes::verificacoes()
{
    QFETCH(QString, cartao);
    QFETCH(QString, valorCartao);
    QFETCH(QString, centro);
    QFETCH(QString, mensagem);
    const auto f = abre();
    f->cmdAdicionar_Click();
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // throughout the call.
    preenche(*f, cartao, valorCartao.toLatin1().constData(), centro);
    f->cmdGravar_Click();
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    const PromptCall &p = m_prompter->calls.first();
    QCOMPARE(p.titulo, QString());
    QCOMPARE(p.mensagem, mensagem);
    QCOMPARE(p.icon, 0);
    QCOMPARE(p.botoes, QStringList{"&Ok"});
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("0"));
    // A refused save leaves the screen in add mode, ready for a correction.
    QCOMPARE(rotulo(*f), frmMovCartoes::NovoRegisto);
}

void TstFrmMovCartoes::numeroTomadoFicaNovoRegisto()
{
    doisCartoes();
    const auto f = abre();
    // Every draw hands out a number another card holds: the save fails and is reported.
    f->setFonteNumero([](const QSqlDatabase &) { return QStringLiteral("0000000001"); });
    f->cmdAdicionar_Click();
    preenche(*f, QStringLiteral("N-9"), "5", QStringLiteral("CC1"));
    f->cmdGravar_Click();
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.first().titulo, frmMovCartoes::Caption + QStringLiteral(" -> Gravar"));
    // Icon 3 and the caption in the title set a failed save apart from a refused check, which has
    // icon 0 and no title.
    QCOMPARE(m_prompter->calls.first().icon, 3);
    // Still a new card, the fields as typed; the other card untouched.
    QCOMPARE(rotulo(*f), frmMovCartoes::NovoRegisto);
    QCOMPARE(campo(*f, "txtCartao")->text(), QStringLiteral("N-9"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, cartao FROM movcartoes ORDER BY 1")),
             QStringList({"0000000001|A-1", "0000000002|B-2"}));
    // The next save draws afresh.
    f->setFonteNumero({});
    m_prompter->clear();
    f->cmdGravar_Click();
    QVERIFY(m_prompter->calls.isEmpty());
    // The failed attempt left no row behind, so the number is still the one after the two cards.
    QCOMPARE(valor(db(), QStringLiteral("SELECT idprocesso FROM movcartoes WHERE cartao = 'N-9'")),
             QStringLiteral("0000000003"));
    QCOMPARE(rotulo(*f), QStringLiteral("0000000003"));
}

void TstFrmMovCartoes::eliminarEmModoAdicao()
{
    doisCartoes();
    const auto f = abre();
    f->cmdAdicionar_Click();
    f->cmdEliminar_Click();
    // The refusal replaces the confirmation: no alertYesNo is recorded.
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.first().mensagem, QStringLiteral("Está em modo de Adição!\r\nNão pode Eliminar"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("2"));
}

void TstFrmMovCartoes::filtrosPorUtilizador()
{
    doisCartoes();
    // The current user is global state and must be set before the screen opens, since the filters
    // are read for that user.
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("rui");
    {
        const auto f = abre();
        QCOMPARE(grelha(*f).size(), 2);
        campo<QPushButton>(*f, "chkPesquisa")->click();
        QVERIFY(campo<QFrame>(*f, "fraPesquisa")->isVisibleTo(f.get()));
        campo<QCheckBox>(*f, "chkPesquisa_Facturado")->setChecked(true);
        // The search unticks the toggle, hides the frame and applies the filter.
        f->cmdPesquisar_Click();
        QVERIFY(!campo<QPushButton>(*f, "chkPesquisa")->isChecked());
        QVERIFY(!campo<QFrame>(*f, "fraPesquisa")->isVisibleTo(f.get()));
        // Ticked, this filter keeps cards with facturado 0: A-1 stays and B-2, with 1, drops out.
        QCOMPARE(grelha(*f), QStringList{"A-1|Primeiro|      150,00"});
        // Closing writes the filters, so it has to happen before the table is queried below.
        f->close();
    }
    // Both filters get a row, the unticked one as 0.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT utilizador, nomeform, chave, conteudo, tipoconteudo FROM utilconfig_div "
                                         "ORDER BY chave")),
             QStringList({"rui|frmMovCartoes|chkPesquisa_Concluido|0|Integer",
                          "rui|frmMovCartoes|chkPesquisa_Facturado|1|Integer"}));
    {
        const auto f = abre();
        QVERIFY(campo<QCheckBox>(*f, "chkPesquisa_Facturado")->isChecked());
        QVERIFY(!campo<QCheckBox>(*f, "chkPesquisa_Concluido")->isChecked());
        // One row without pressing search: the restored filter already applies to the first load.
        QCOMPARE(grelha(*f).size(), 1);
    }
    // Another user keeps his own.
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    const auto f = abre();
    QVERIFY(!campo<QCheckBox>(*f, "chkPesquisa_Facturado")->isChecked());
    QCOMPARE(grelha(*f).size(), 2);
}

void TstFrmMovCartoes::avisoDeNumeroExistente()
{
    doisCartoes();
    const auto f = abre();
    // Not while a card is shown.
    campo(*f, "txtCartao")->setText(QStringLiteral("A-1"));
    // Setting the text moves no focus, so the handler is called directly.
    f->txtCartao_LostFocus();
    QVERIFY(m_prompter->calls.isEmpty());

    f->cmdAdicionar_Click();
    campo(*f, "txtCartao")->setText(QStringLiteral("A-1"));
    f->txtCartao_LostFocus();
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.first().titulo, QStringLiteral("Nº de Cartão já existente!"));
    QCOMPARE(m_prompter->calls.first().mensagem, QString());
    // A warning only: the second card with that number is saved.
    preenche(*f, QStringLiteral("A-1"), "1", QStringLiteral("CC1"));
    m_prompter->clear();
    f->cmdGravar_Click();
    QVERIFY(m_prompter->calls.isEmpty());
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movcartoes WHERE cartao = 'A-1'")), QStringLiteral("2"));
    // Both cards now read A-1; only the process number shows that the new one is on screen.
    QCOMPARE(rotulo(*f), QStringLiteral("0000000003"));
}

void TstFrmMovCartoes::teclasQueCarregam()
{
    doisCartoes();
    const auto f = abre();
    auto *g = campo<GridView>(*f, "lvwTabela");
    QCOMPARE(rotulo(*f), QStringLiteral("0000000002"));
    // Selecting a row from code loads nothing: the label still reads card 2 until the key release
    // below.
    g->seleccionaLinha(1);
    // Held down: the selection moves, no card loads, until the key is really up.
    tecla(g, QEvent::KeyPress, Qt::Key_Up);
    tecla(g, QEvent::KeyRelease, Qt::Key_Up, true);
    tecla(g, QEvent::KeyPress, Qt::Key_Up, true);
    QCOMPARE(rotulo(*f), QStringLiteral("0000000002"));
    // Up has nowhere to go from the first row, so the real release loads row 1.
    tecla(g, QEvent::KeyRelease, Qt::Key_Up);
    QCOMPARE(rotulo(*f), QStringLiteral("0000000001"));
    // Left and Right never load.
    g->seleccionaLinha(2);
    tecla(g, QEvent::KeyPress, Qt::Key_Right);
    tecla(g, QEvent::KeyRelease, Qt::Key_Right);
    // Row 2 is selected, yet the label stays on card 1.
    QCOMPARE(rotulo(*f), QStringLiteral("0000000001"));
    tecla(g, QEvent::KeyPress, Qt::Key_End);
    tecla(g, QEvent::KeyRelease, Qt::Key_End);
    QCOMPARE(rotulo(*f), QStringLiteral("0000000002"));
}

void TstFrmMovCartoes::documentos()
{
    doisCartoes();
    const auto f = abre();
    QString chave;
    // The timer must be armed before the click, because the history is modal and the click does
    // not return until it closes. The timer fires inside the dialog's own event loop, notes its
    // key and closes it.
    QTimer::singleShot(50, [&chave] {
        if (auto *d = qobject_cast<frmHistDocBin *>(QApplication::activeModalWidget())) {
            chave = d->chave();
            d->cmdFechar_Click();
        }
    });
    f->cmdFicheiros_Click();
    // The key is "Cartao_" plus the process number, the same form used in movdocumentos; an empty
    // one would mean that the history never opened.
    QCOMPARE(chave, QStringLiteral("Cartao_0000000002"));
    // Not for a card being entered.
    f->cmdAdicionar_Click();
    f->cmdFicheiros_Click();
    QVERIFY(!QApplication::activeModalWidget());
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included here,
// after it.
ZELVANI_TEST_MAIN(TstFrmMovCartoes)
#include "tst_frm_mov_cartoes.moc"
