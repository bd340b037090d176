// The master-table screens on a company database: one run of the family's behaviour over each
// described screen, then what single screens add, the duplicate refusal (also between two
// workstations), searches, sorts and failures.
#include "apoio_tables.h"
#include "support/main_teste.h"

#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "controls/inteiro.h"
#include "controls/valor.h"
#include "support/recording_prompter.h"
#include "tables/ecras_tables.h"
#include "tables/frm_tab_passageiros.h"
#include "tables/frm_tab_seguradoras.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <thread>

using namespace apoio_tables;

namespace {

// Looks a description up by its form name. An unknown name ends the run, so callers can use the
// reference without a check.
const DescricaoMestre &descricao(const QString &form)
{
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        if (d->form == form)
            return *d;
    qFatal("no %s", qPrintable(form));
}

// Finds a control of the screen by object name and type, a line edit unless told otherwise. A
// missing one ends the run, so the result is never null; the screen owns it.
template <typename T = QLineEdit>
T *campo(const frmTabMestre &f, const char *nome)
{
    T *w = f.findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("no %s", nome);
    return w;
}

// Writes a row past the screen: the code is stored exactly as given, with no padding, and nothing
// is logged. Table and column names cannot be bound and are joined into the text; the values are
// bound. It serves only tables that have a designation.
void insere(const QSqlDatabase &db, const DescricaoMestre &d, const QString &codigo, const QString &designacao)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2, designacao) VALUES (?, ?)").arg(d.tabela.toLower(), d.colunaCodigo.toLower()));
    q.addBindValue(codigo);
    q.addBindValue(designacao);
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
}

// Takes the newest log line, by the highest numregisto, as option|action|description|detail. The
// detail needs coalesce because in SQL joining a NULL makes the whole text NULL; "<null>" also
// tells it apart from an empty detail.
QString ultimoLog(const QSqlDatabase &db)
{
    return valor(db, QStringLiteral("SELECT opcao || '|' || accao || '|' || descricao || '|' || coalesce(detalhe, '<null>') "
                                    "FROM loggeral ORDER BY numregisto DESC LIMIT 1"));
}

} // namespace

class TstMestres : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_bd.reset(); }
    void init();

    void familia_data();
    void familia();
    void registoSemProblemas();
    void validaCodigo_data();
    void validaCodigo();
    void validaAoSairDaCaixa();
    void proximoCodigo_data();
    void proximoCodigo();
    void proximoCodigoQueFalha();
    void adicaoDeCodigoExistenteNadaSobrepoe();
    void duasEstacoesComOMesmoCodigo();
    void emUsoNaoElimina();
    void pesquisa_data();
    void pesquisa();
    void grelhaQueFalhaFicaVazia();
    void ordemDoCabecalhoMantida();
    void seguradorasFactores();
    void hoteisCamposExtra();
    void motivosMarcas();
    void passageirosDocumentos();
    void textoHostilIdaEVolta();
    void gravacaoQueFalhaNadaEscreve();
    void legendasInteiras_data();
    void legendasInteiras();

private:
    QSqlDatabase bd() const { return m_bd->connection(); }
    std::unique_ptr<TestDatabase> m_bd;
};

void TstMestres::initTestCase() { m_bd = baseDados(QStringLiteral("mestres")); }

// Runs before every data row. A described table missing from this list would keep its rows, and
// the next insert of the same code could collide. The log is emptied too, so counts and ultimoLog
// see only the current test.
void TstMestres::init()
{
    loginPeer(m_bd->name());
    executa(bd(), QStringLiteral(
        "TRUNCATE tabagencias, tabviaturas, tabseguradoras, tabhoteis, tabpassageiros, tabmotivosviagem, "
        "tabcentrocustos, tabestadosbilhete, tabitinerarios, loggeral, movviagens, movviagens_linhas, "
        "movdocumentos, movdocumentosbin"));
}

// Built from the descriptions, so a new screen with a designation is covered without a change
// here. After the stored 00007 the next code is 00008 where codes are padded with zeros and plain
// 8 elsewhere.
void TstMestres::familia_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("proximo");
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        if (d->temDesignacao)
            QTest::newRow(qPrintable(d->form)) << d->form
                                               << (d->forma == FormaCodigo::Zerado ? QStringLiteral("00008") : QStringLiteral("8"));
}

void TstMestres::familia()
{
    QFETCH(QString, form);
    QFETCH(QString, proximo);
    const DescricaoMestre &d = descricao(form);
    RecordingPrompter prompter;
    // Inserted out of order, so that a grid in code order cannot be mistaken for one in insertion
    // order. ABC12 sorts after the digits and must not disturb the numeric proposal.
    insere(bd(), d, QStringLiteral("00007"), QStringLiteral("Alfa"));
    insere(bd(), d, QStringLiteral("ABC12"), QStringLiteral("Beta"));
    insere(bd(), d, QStringLiteral("00001"), QStringLiteral("Gama"));

    // Opens on the whole table by code, the last row shown, in edit mode.
    auto f = abre(form);
    QCOMPARE(f->windowTitle(), d.caption);
    QCOMPARE(coluna(*f, d.colunaCodigo), (QStringList{"00001", "00007", "ABC12"}));
    QCOMPARE(codigoSeleccionado(*f), QStringLiteral("ABC12"));
    QCOMPARE(f->caixaCodigo()->text(), QStringLiteral("ABC12"));
    QCOMPARE(f->caixaDesignacao()->text(), QStringLiteral("Beta"));
    QVERIFY(!f->modoAdicao());

    // Add: the next numeric code, then a save that logs the new record.
    f->Adicionar();
    QVERIFY(f->modoAdicao());
    // The proposal follows 00007, the highest numeric code, although ABC12 is the last row.
    QCOMPARE(f->caixaCodigo()->text(), proximo);
    QVERIFY(f->caixaDesignacao()->text().isEmpty());
    f->caixaDesignacao()->setText(QStringLiteral("Delta"));
    f->caixaObservacoes()->setPlainText(QStringLiteral("nota"));
    f->Gravar();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    QVERIFY(!f->modoAdicao());
    // The new record sorts before ABC12, so its being selected shows that the reload went to the
    // saved code and not to the last row.
    QCOMPARE(codigoSeleccionado(*f), proximo);
    QCOMPARE(f->caixaDesignacao()->text(), QStringLiteral("Delta"));
    // Only the beginning is compared; the detail of an added record is left open.
    QVERIFY(ultimoLog(bd()).startsWith(d.caption + u'|' + QStringLiteral("Adicionou|") + proximo + QStringLiteral("/Delta|")));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT observacoes FROM %1 WHERE %2 = '%3'")
                             .arg(d.tabela.toLower(), d.colunaCodigo.toLower(), proximo)),
             QStringLiteral("nota"));

    // Edit: the change text names what changed.
    f->caixaDesignacao()->setText(QStringLiteral("Delta 2"));
    f->Gravar();
    const QString log = ultimoLog(bd());
    QVERIFY2(log.startsWith(d.caption + QStringLiteral("|Alterou|") + proximo + QStringLiteral("/Delta 2|")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("[Designacao] Delta -> Delta 2")), qPrintable(log));

    // Delete: Esc keeps the record; "&Sim" deletes it and shows the last row left.
    prompter.answers = {RecordingPrompter::Esc};
    f->Eliminar();
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertYesNo")});
    const PromptCall pergunta = prompter.calls.first();
    QCOMPARE(pergunta.titulo, QStringLiteral("Eliminação de Registos"));
    QCOMPARE(pergunta.pergunta, QStringLiteral("Confirma a Eliminação do Registo Seleccionado?"));
    QCOMPARE(pergunta.botoes, (QStringList{"&Sim", "&Não"}));
    // Default index 1 and Esc answer 2 mean the same button, "&Não": the index counts from 0 and
    // the answers from 1.
    QCOMPARE(pergunta.defaultIndex, 1);
    QCOMPARE(pergunta.escAnswer, 2);
    // The three inserted records and the one added: Esc deleted nothing.
    QCOMPARE(coluna(*f, d.colunaCodigo).size(), 4);
    prompter.clear();
    // No answer is queued this time and the delete still goes through: the recording prompter's
    // own reply confirms the question.
    f->Eliminar();
    QCOMPARE(coluna(*f, d.colunaCodigo), (QStringList{"00001", "00007", "ABC12"}));
    QCOMPARE(f->caixaCodigo()->text(), QStringLiteral("ABC12"));
    // Compared in full, so the detail of a delete is empty and not NULL, which ultimoLog would
    // show as "<null>".
    QCOMPARE(ultimoLog(bd()), d.caption + QStringLiteral("|Eliminou|") + proximo + QStringLiteral("/Delta 2|"));

    // A delete in add mode is refused.
    prompter.clear();
    f->Adicionar();
    f->Eliminar();
    // A single call, the refusal: the confirmation is not asked first.
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Está em modo de Adição!\r\nNão pode Eliminar"));
    QCOMPARE(coluna(*f, d.colunaCodigo).size(), 3);

    // The save's checks.
    prompter.clear();
    // The screen is still in add mode, with both code and designation empty. The first save
    // reports the code alone, so the checks stop at the first fault; the second has a code, and a
    // designation of blanks counts as none.
    f->caixaCodigo()->clear();
    f->Gravar();
    f->caixaCodigo()->setText(QStringLiteral("00009"));
    f->caixaDesignacao()->setText(QStringLiteral("   "));
    f->Gravar();
    QCOMPARE(prompter.calls.size(), 2);
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Não definiu o Código!"));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Não definiu a designação!"));
    QCOMPARE(coluna(*f, d.colunaCodigo).size(), 3);
}

// Checks the registry without opening a screen: each described form must have an entry with a
// factory, and the registry itself must report no problems once the table screens are added.
void TstMestres::registoSemProblemas()
{
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasTables(registo);
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        QVERIFY2(registo.entrada(d->form) && registo.entrada(d->form)->temFabrica(), qPrintable(d->form));
    QCOMPARE(registo.problemas(), QStringList());
}

void TstMestres::validaCodigo_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<bool>("recusado");

    QTest::newRow("zeros") << "frmTabAgencias" << "7" << "00007" << false;
    // An empty box is padded like anything else and becomes 00000; it is not refused at this
    // point.
    QTest::newRow("vazio") << "frmTabAgencias" << "" << "00000" << false;
    // The padding does not look at the content: AB gets three zeros like a number would.
    QTest::newRow("letras") << "frmTabAgencias" << "AB" << "000AB" << false;
    QTest::newRow("brancos a volta") << "frmTabAgencias" << " 7 " << "00007" << false;
    // The stored code is found after padding: 1 becomes 00001, which exists, so the box is
    // emptied.
    QTest::newRow("existente") << "frmTabAgencias" << "1" << "" << true;
    // Codes are compared without regard to case: abc12 meets the stored ABC12.
    QTest::newRow("existente sem caso") << "frmTabItinerarios" << "abc12" << "" << true;
    // Cost centres are not padded; only the blanks around the code are removed.
    QTest::newRow("centro como escrito") << "frmTabCentroCustos" << "7  " << "7" << false;
    QTest::newRow("centro existente") << "frmTabCentroCustos" << "abc12" << "" << true;
}

// Calls the check directly, since setText does not move the focus; validaAoSairDaCaixa covers the
// way a user sets it off. The two rows inserted are the ones the refused cases run into.
void TstMestres::validaCodigo()
{
    QFETCH(QString, form);
    QFETCH(QString, escrito);
    QFETCH(QString, esperado);
    QFETCH(bool, recusado);
    const DescricaoMestre &d = descricao(form);
    insere(bd(), d, QStringLiteral("00001"), QStringLiteral("Um"));
    insere(bd(), d, QStringLiteral("ABC12"), QStringLiteral("Dois"));
    RecordingPrompter prompter;
    auto f = abre(form);
    f->Adicionar();
    f->caixaCodigo()->setText(escrito);
    f->ValidaCodigo();
    QCOMPARE(f->caixaCodigo()->text(), esperado);
    QCOMPARE(prompter.calls.size(), recusado ? 1 : 0);
    if (recusado)
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Código já existente!"));
    // A refusal does not throw the user out of add mode, so another code can be typed.
    QVERIFY(f->modoAdicao());
}

// The check hangs on focus changes, so the window must be shown and active, unlike in the tests
// that call the screen's methods directly.
void TstMestres::validaAoSairDaCaixa()
{
    insere(bd(), DescricoesMestres::agencias(), QStringLiteral("00001"), QStringLiteral("Um"));
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabAgencias"));
    f->show();
    QApplication::setActiveWindow(f.get());
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->Adicionar();
    QTest::qWait(20);
    QCOMPARE(f->caixaCodigo()->text(), QStringLiteral("00002"));

    // Leaving the box pads what was typed.
    f->caixaCodigo()->setFocus();
    f->caixaCodigo()->setText(QStringLiteral("7"));
    f->caixaDesignacao()->setFocus();
    // Polled rather than compared at once, so the test does not depend on the check being finished
    // when setFocus returns.
    QTRY_COMPARE(f->caixaCodigo()->text(), QStringLiteral("00007"));
    QVERIFY(prompter.calls.isEmpty());

    // A code that exists: the message once, the box emptied and the focus back in it.
    f->caixaCodigo()->setFocus();
    f->caixaCodigo()->setText(QStringLiteral("1"));
    f->caixaDesignacao()->setFocus();
    QTRY_COMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Código já existente!"));
    QCOMPARE(f->caixaCodigo()->text(), QString());
    QTRY_VERIFY(f->caixaCodigo()->hasFocus());
    // The refusal moves the focus back by itself. This wait gives a second message, set off by
    // that movement, the time to appear before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(prompter.calls.size(), 1);

    // In edit mode the box is disabled and nothing is checked.
    f->CarregaGrelha(QString(), QStringLiteral("00001"));
    f->caixaDesignacao()->setFocus();
    QTest::qWait(20);
    // The stored code stays whole and the count of messages stays at one, although the code does
    // exist in the table.
    QCOMPARE(f->caixaCodigo()->text(), QStringLiteral("00001"));
    QCOMPARE(prompter.calls.size(), 1);
}

void TstMestres::proximoCodigo_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("tabela vazia") << "frmTabViaturas" << QStringList() << "00001";
    // ABC12 is left out of the search for the highest: 7 plus 1 gives 00008.
    QTest::newRow("ignora nao numericos") << "frmTabViaturas" << QStringList{"00001", "00007", "ABC12"} << "00008";
    // 99999 plus 1 is 100000, six digits, and the first five are kept: 10000.
    QTest::newRow("corta a cinco") << "frmTabHoteis" << QStringList{"99999"} << "10000";
    // CC001 is not a number and is passed over; 12 plus 1 gives 13, without zeros in front.
    QTest::newRow("centro simples") << "frmTabCentroCustos" << QStringList{"12", "CC001"} << "13";
    QTest::newRow("centro sem numeros") << "frmTabCentroCustos" << QStringList{"CC001"} << "1";
}

void TstMestres::proximoCodigo()
{
    QFETCH(QString, form);
    QFETCH(QStringList, codigos);
    QFETCH(QString, esperado);
    const DescricaoMestre &d = descricao(form);
    // The code doubles as designation, whose text has no part in the proposal.
    for (const QString &c : codigos)
        insere(bd(), d, c, c);
    RecordingPrompter prompter;
    auto f = abre(form);
    f->Adicionar();
    QCOMPARE(f->caixaCodigo()->text(), esperado);
}

void TstMestres::proximoCodigoQueFalha()
{
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabAgencias"));
    executa(bd(), QStringLiteral("ALTER TABLE tabagencias RENAME TO tabagencias_fora"));
    f->Adicionar();
    // The table gets its name back before anything is compared: a failed QCOMPARE returns at once
    // and would leave the later tests without it.
    executa(bd(), QStringLiteral("ALTER TABLE tabagencias_fora RENAME TO tabagencias"));
    // No proposal at all rather than "00001", which may be taken.
    QCOMPARE(f->caixaCodigo()->text(), QString());
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Tabela de Agências"));
    // The message is the name of the step that failed, under the screen's caption.
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("botProximoCodigo"));
}

void TstMestres::adicaoDeCodigoExistenteNadaSobrepoe()
{
    const DescricaoMestre &d = DescricoesMestres::agencias();
    insere(bd(), d, QStringLiteral("00003"), QStringLiteral("Original"));
    RecordingPrompter prompter;
    auto f = abre(d.form);
    f->Adicionar();
    // The code typed replaces the proposed one with no check of its own, as setText moves no
    // focus. The refusal has to come from the save itself.
    f->caixaCodigo()->setText(QStringLiteral("00003"));
    f->caixaDesignacao()->setText(QStringLiteral("Intrusa"));
    f->Gravar();
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Código já existente!"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT designacao FROM tabagencias")), QStringLiteral("Original"));
    // The stored row was written by insere, which logs nothing, so a single line here would come
    // from the refused save.
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("0"));
    QVERIFY(f->modoAdicao());
    // Only the code is emptied. The designation stays, so the user types another code and saves
    // again.
    QCOMPARE(f->caixaCodigo()->text(), QString());
    QCOMPARE(f->caixaDesignacao()->text(), QStringLiteral("Intrusa"));
}

void TstMestres::duasEstacoesComOMesmoCodigo()
{
    // Both workstations were offered 00001. The other one's insert is not committed yet when
    // this save looks for the code, and commits while this insert waits on the unique index.
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabViaturas"));
    f->Adicionar();
    QCOMPARE(f->caixaCodigo()->text(), QStringLiteral("00001"));
    f->caixaDesignacao()->setText(QStringLiteral("Desta estação"));

    // Shared between the two threads, hence atomic. Prompter calls and test macros stay in the
    // main thread; the other one reports through these flags.
    std::atomic<bool> inseriu = false;
    std::atomic<bool> falhou = false;
    const QString nome = m_bd->name();
    // A Qt SQL connection may be used only in the thread that created it, so this one is opened,
    // used and removed inside the thread.
    std::thread outra([&] {
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("outra_estacao"), nome);
            QSqlQuery q(db);
            if (!db.open() || !q.exec(QStringLiteral("BEGIN"))
                || !q.exec(QStringLiteral("INSERT INTO tabviaturas (viatura, designacao) VALUES ('00001', 'Da outra')")))
                falhou = true;
            // Set after a failure too, or the loop below would wait for ever; falhou is written
            // first and checked after the join.
            inseriu = true;
            // Long enough for this save to be waiting on the index.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            if (!q.exec(QStringLiteral("COMMIT")))
                falhou = true;
            db.close();
        }
        // The inner block has ended by now, and with it db and q: a connection must not be removed
        // while objects still use it.
        QSqlDatabase::removeDatabase(QStringLiteral("outra_estacao"));
    });
    while (!inseriu)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The uncommitted row is invisible to this save's look-up, so its INSERT goes ahead and waits
    // on the unique index. The other COMMIT turns the wait into a duplicate error, which must
    // reach the user as the ordinary message for a code already taken.
    f->Gravar();
    // Joined before the first check: a failing macro returns, and destroying a thread that is
    // still joinable ends the whole program.
    outra.join();
    QVERIFY(!falhou);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Código já existente!"));
    QCOMPARE(linhas(bd(), QStringLiteral("SELECT viatura, designacao FROM tabviaturas")), QStringList{"00001|Da outra"});
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("0"));
    QVERIFY(f->modoAdicao());
}

void TstMestres::emUsoNaoElimina()
{
    const DescricaoMestre &d = DescricoesMestres::agencias();
    insere(bd(), d, QStringLiteral("00001"), QStringLiteral("Usada"));
    // The trip refers to the agency by its code, and that alone makes the agency a record in use.
    executa(bd(), QStringLiteral("INSERT INTO movviagens (idprocesso, agencia) VALUES ('V1', '00001')"));
    RecordingPrompter prompter;
    auto f = abre(d.form);
    f->Eliminar();
    // The use is looked up before the question: the user gets the refusal and no confirmation.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Registo com Histórico.\r\nNão pode Eliminar"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabagencias")), QStringLiteral("1"));

    // A use that cannot be read keeps the record too, and says why.
    prompter.clear();
    executa(bd(), QStringLiteral("ALTER TABLE movviagens RENAME TO movviagens_fora"));
    // With the trip deleted the agency is no longer in use, so what keeps it in the next step is
    // only the failure to read the table.
    executa(bd(), QStringLiteral("DELETE FROM movviagens_fora"));
    f->Eliminar();
    executa(bd(), QStringLiteral("ALTER TABLE movviagens_fora RENAME TO movviagens"));
    QCOMPARE(prompter.calls.size(), 1);
    QVERIFY2(prompter.calls[0].titulo.contains(QStringLiteral("Eliminar")), qPrintable(prompter.calls[0].titulo));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabagencias")), QStringLiteral("1"));
}

void TstMestres::pesquisa_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("codigos");

    QTest::newRow("designacao sem caso") << "frmTabAgencias" << "LIS" << QStringList{"00001"};
    // Part of a code is enough: 0002 finds 00002.
    QTest::newRow("codigo") << "frmTabAgencias" << "0002" << QStringList{"00002"};
    QTest::newRow("em branco tudo") << "frmTabAgencias" << "   " << QStringList{"00001", "00002", "00003", "00004", "00005"};
    // "%" stands for any run of characters, so 0%3 finds 00003.
    QTest::newRow("percentagem curinga") << "frmTabAgencias" << "0%3" << QStringList{"00003"};
    // "_" stands for any one character, so a_b finds both axb and the literal a_b.
    QTest::newRow("sublinhado curinga") << "frmTabAgencias" << "a_b" << QStringList{"00004", "00005"};
    // A backslash is an ordinary character in the search, not an escape for the one after it: c\d
    // finds the text that contains c\d.
    QTest::newRow("barra literal") << "frmTabAgencias" << "c\\d" << QStringList{"00005"};
    QTest::newRow("apostrofo") << "frmTabAgencias" << "d'A" << QStringList{"00002"};
    // Each of the first four matches by a different column: bi, contribuinte, numpassageiro and
    // designacao. The fifth does not: its 12 and 3 are in separate columns, and its 123 is in the
    // address, which is not searched.
    QTest::newRow("passageiro bi") << "frmTabPassageiros" << "123" << QStringList{"00001", "00002", "00003", "00004"};
    QTest::newRow("passageiro morada nao") << "frmTabPassageiros" << "Rua" << QStringList();
}

void TstMestres::pesquisa()
{
    QFETCH(QString, form);
    QFETCH(QString, texto);
    QFETCH(QStringList, codigos);
    if (form == u"frmTabAgencias") {
        executa(bd(), QStringLiteral("INSERT INTO tabagencias (agencia, designacao) VALUES ('00001', 'Lisboa'), "
                                     "('00002', 'Porto d''Agua'), ('00003', 'Tres'), ('00004', 'axb'), ('00005', 'a_b c\\d')"));
    } else {
        // The third value holds 123 in the middle, 91230, and the second holds it after a letter,
        // x1234, so a match only at the start would miss both.
        executa(bd(), QStringLiteral(
            "INSERT INTO tabpassageiros (passageiro, designacao, bi, contribuinte, numpassageiro, morada) VALUES "
            "('00001', 'Um', '123', '', '', 'Rua 1'), ('00002', 'Dois', '', 'x1234', '', ''), "
            "('00003', 'Tres', '', '', '91230', ''), ('00004', 'Ana 123', '', '', '', ''), "
            "('00005', 'Cinco', '12', '3', '', 'Rua 123')"));
    }
    RecordingPrompter prompter;
    auto f = abre(form);
    f->caixaPesquisa()->setText(texto);
    f->Pesquisar();
    QCOMPARE(coluna(*f, f->descricao().colunaCodigo), codigos);
    QVERIFY(prompter.calls.isEmpty());
}

void TstMestres::grelhaQueFalhaFicaVazia()
{
    insere(bd(), DescricoesMestres::viaturas(), QStringLiteral("00001"), QStringLiteral("Uma"));
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabViaturas"));
    QCOMPARE(f->caixaCodigo()->text(), QStringLiteral("00001"));
    executa(bd(), QStringLiteral("ALTER TABLE tabviaturas RENAME TO tabviaturas_fora"));
    // A reload that fails after a good one: the rows and boxes of the earlier load must not remain
    // on screen.
    f->CarregaGrelha(QString(), QString());
    executa(bd(), QStringLiteral("ALTER TABLE tabviaturas_fora RENAME TO tabviaturas"));
    QCOMPARE(f->grelha()->linhas(), 0);
    QVERIFY(f->caixaCodigo()->text().isEmpty());
    QVERIFY(f->caixaDesignacao()->text().isEmpty());
    // The empty grid is not left to pass for a table without records.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo, f->windowTitle() + QStringLiteral(" -> CarregaGrelha"));
    prompter.clear();
    // Nothing shown, nothing to delete.
    f->Eliminar();
    // Not even the confirmation is asked when no record is shown.
    QVERIFY(prompter.calls.isEmpty());
}

void TstMestres::ordemDoCabecalhoMantida()
{
    const DescricaoMestre &d = DescricoesMestres::itinerarios();
    insere(bd(), d, QStringLiteral("00001"), QStringLiteral("Braga"));
    insere(bd(), d, QStringLiteral("00002"), QStringLiteral("Aveiro"));
    insere(bd(), d, QStringLiteral("00003"), QStringLiteral("Coimbra"));
    RecordingPrompter prompter;
    auto f = abre(d.form);
    // By code the names are in neither alphabetical order, so each sort below changes what is
    // seen.
    QCOMPARE(coluna(*f, QStringLiteral("Designacao")), (QStringList{"Braga", "Aveiro", "Coimbra"}));
    // The first click sorts one way, the next the other; a reload keeps the last.
    f->OrdenaColuna(2);
    const QStringList primeira = coluna(*f, QStringLiteral("Designacao"));
    f->OrdenaColuna(2);
    const QStringList segunda = coluna(*f, QStringLiteral("Designacao"));
    // Either direction is accepted for the first click; what is fixed is that the second gives the
    // exact reverse.
    QVERIFY(primeira == (QStringList{"Aveiro", "Braga", "Coimbra"}) || primeira == (QStringList{"Coimbra", "Braga", "Aveiro"}));
    QCOMPARE(segunda, QStringList(primeira.rbegin(), primeira.rend()));
    f->CarregaGrelha(QString(), QStringLiteral("00001"));
    QCOMPARE(coluna(*f, QStringLiteral("Designacao")), segunda);
    // The record asked for is found by code whatever the sort, and the boxes follow it.
    QCOMPARE(codigoSeleccionado(*f), QStringLiteral("00001"));
    QCOMPARE(f->caixaDesignacao()->text(), QStringLiteral("Braga"));
}

void TstMestres::seguradorasFactores()
{
    executa(bd(), QStringLiteral("INSERT INTO tabseguradoras (seguradora, designacao, factor_dias, factor_valor) VALUES "
                                 "('00001', 'Zero', 0, 1.2345), ('00002', 'Alto', 250, NULL), ('00003', 'Nulo', NULL, 7)"));
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabSeguradoras"));
    auto *dias = campo<Inteiro>(*f, "eintFactor_Dias");
    auto *valorCampo = campo<Valor>(*f, "evalFactor_Valor");
    // Loads the list with the given code selected and gives back what the two boxes then hold, as
    // "days|amount".
    auto mostra = [&](const QString &codigo) {
        f->CarregaGrelha(QString(), codigo);
        return QStringLiteral("%1|%2").arg(dias->valor()).arg(valorCampo->valor().textoPonto());
    };
    // Zero days are raised to 1, the lowest allowed, and 1.2345 is shown with two decimals as
    // 1.23.
    QCOMPARE(mostra(QStringLiteral("00001")), QStringLiteral("1|1.23"));
    // 250 days are lowered to 100, the highest allowed, and a NULL amount is shown as 0.
    QCOMPARE(mostra(QStringLiteral("00002")), QStringLiteral("100|0"));
    QCOMPARE(mostra(QStringLiteral("00003")), QStringLiteral("1|7"));
    // What is shown is what a save stores.
    f->Gravar();
    // The record still selected is 00003: its NULL days were shown as 1, so 1 is what an untouched
    // save writes.
    QCOMPARE(valor(bd(), QStringLiteral("SELECT factor_dias || '|' || factor_valor FROM tabseguradoras WHERE seguradora = '00003'")),
             QStringLiteral("1|7.0000"));

    // A new insurer starts at 1 day and 0; a negative amount is refused, even with a blank
    // designation only that is reported first.
    f->Adicionar();
    QCOMPARE(dias->valor(), 1);
    QCOMPARE(valorCampo->valor(), Moeda());
    valorCampo->setValor(*Moeda::deTextoExacto(u"-0.01"));
    // Blank designation and negative amount at once: only the first is reported. With the
    // designation filled in, the next save gets as far as the amount.
    f->Gravar();
    f->caixaDesignacao()->setText(QStringLiteral("Nova"));
    f->Gravar();
    QCOMPARE(prompter.calls.size(), 2);
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Não definiu a designação!"));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Valor Inválido!"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabseguradoras")), QStringLiteral("3"));
    valorCampo->setValor(*Moeda::deTextoExacto(u"2.345"));
    f->Gravar();
    // 2.345 is brought to two decimals with the half rounded up, 2.35, and the column reads it
    // back as 2.3500.
    QCOMPARE(valor(bd(), QStringLiteral("SELECT factor_dias || '|' || factor_valor FROM tabseguradoras WHERE designacao = 'Nova'")),
             QStringLiteral("1|2.3500"));
}

void TstMestres::hoteisCamposExtra()
{
    executa(bd(), QStringLiteral("INSERT INTO tabhoteis (hotel, designacao, hotelgrupo) VALUES ('00001', 'Nulo', NULL)"));
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabHoteis"));
    auto *grupo = campo<QCheckBox>(*f, "chkHotelGrupo");
    // A NULL mark shows as unticked, and the save below turns it into 0.
    QVERIFY(!grupo->isChecked());
    // The blanks around the text are deliberate: this field is stored and shown again untrimmed,
    // as the comparisons below expect.
    campo(*f, "txtZona")->setText(QStringLiteral("  Sul  "));
    campo(*f, "txtEmailCC")->setText(QStringLiteral("cc@x.pt"));
    f->Gravar();
    QCOMPARE(valor(bd(), QStringLiteral("SELECT hotelgrupo || '|' || zona || '|' || emailcc FROM tabhoteis")),
             QStringLiteral("0|  Sul  |cc@x.pt"));
    grupo->setChecked(true);
    f->Gravar();
    QCOMPARE(valor(bd(), QStringLiteral("SELECT hotelgrupo FROM tabhoteis")), QStringLiteral("1"));
    // Reloaded so that the boxes are filled from the table again rather than still holding what
    // the test put there.
    f->CarregaGrelha(QString(), QStringLiteral("00001"));
    QVERIFY(grupo->isChecked());
    QCOMPARE(campo(*f, "txtZona")->text(), QStringLiteral("  Sul  "));
}

void TstMestres::motivosMarcas()
{
    executa(bd(), QStringLiteral("INSERT INTO tabmotivosviagem (motivoviagem, designacao) VALUES ('00001', 'Nulos')"));
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabMotivosViagem"));
    auto *formacao = campo<QCheckBox>(*f, "chkFormacao");
    auto *controla = campo<QCheckBox>(*f, "chkControlaMaxViagens");
    // The insert gives neither mark, and they open differently: formacao unticked,
    // controlamaxviagens ticked. An untouched save stores what is shown, 0|1.
    QVERIFY(!formacao->isChecked());
    QVERIFY(controla->isChecked());
    f->Gravar();
    QCOMPARE(valor(bd(), QStringLiteral("SELECT formacao || '|' || controlamaxviagens FROM tabmotivosviagem")),
             QStringLiteral("0|1"));
    f->Adicionar();
    QVERIFY(!formacao->isChecked());
    QVERIFY(controla->isChecked());
    // Both are set against their starting state, so 1|0 in the table can come only from the boxes.
    formacao->setChecked(true);
    controla->setChecked(false);
    f->caixaDesignacao()->setText(QStringLiteral("Formação"));
    f->Gravar();
    QCOMPARE(valor(bd(), QStringLiteral("SELECT formacao || '|' || controlamaxviagens FROM tabmotivosviagem "
                                        "WHERE motivoviagem = '00002'")),
             QStringLiteral("1|0"));
}

void TstMestres::passageirosDocumentos()
{
    // Documents belong to a passenger through the text "Passageiro_" followed by the code. The
    // first passenger has one marked N and one marked S, the second one marked N, so a change that
    // reaches the wrong rows shows.
    executa(bd(), QStringLiteral(
        "INSERT INTO tabpassageiros (passageiro, designacao, maxviagens) VALUES ('00001', 'Rui', NULL), ('00002', 'Eva', 3);"
        "INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES ('Passageiro_00001', '1', 'N'), "
        "  ('Passageiro_00001', '2', 'S'), ('Passageiro_00002', '1', 'N');"
        "INSERT INTO movdocumentosbin (idprocesso, subprocesso) VALUES ('Passageiro_00001', '1'), ('Passageiro_00002', '1')"));
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabPassageiros"));
    auto *p = static_cast<frmTabPassageiros *>(f.get());
    // Selected by code, because the screen opens on the last row, which is 00002.
    f->CarregaGrelha(QString(), QStringLiteral("00001"));
    QCOMPARE(campo<Inteiro>(*f, "eintMaxViagens")->valor(), 0);
    QVERIFY(!p->botaoFicheiros()->isHidden());
    f->Gravar();
    // Saving passenger 00001 turns his N into S. The other passenger's document keeps its N: the
    // update is limited to the record saved.
    QCOMPARE(linhas(bd(), QStringLiteral("SELECT idprocesso, subprocesso, gravado FROM movdocumentos ORDER BY 1, 2")),
             (QStringList{"Passageiro_00001|1|S", "Passageiro_00001|2|S", "Passageiro_00002|1|N"}));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT maxviagens FROM tabpassageiros WHERE passageiro = '00001'")),
             QStringLiteral("0"));

    f->Eliminar();
    QCOMPARE(valor(bd(), QStringLiteral("SELECT string_agg(passageiro, ',') FROM tabpassageiros")), QStringLiteral("00002"));
    // Two rows are left, one in each documents table, both of passenger 00002: the delete cleared
    // both tables for 00001 and for nobody else.
    QCOMPARE(linhas(bd(), QStringLiteral("SELECT idprocesso FROM movdocumentos UNION ALL SELECT idprocesso FROM movdocumentosbin")),
             (QStringList{"Passageiro_00002", "Passageiro_00002"}));

    // A passenger being added has no documents to open; regions stored are offered.
    executa(bd(), QStringLiteral("UPDATE tabpassageiros SET regiao = 'Norte'"));
    f->Adicionar();
    QVERIFY(p->botaoFicheiros()->isHidden());
    auto *regiao = campo<QComboBox>(*f, "cmbRegiao");
    // The stored region is in the list, at the first place, but it is not chosen for the new
    // passenger.
    QCOMPARE(regiao->findText(QStringLiteral("Norte")), 0);
    QVERIFY(regiao->currentText().isEmpty());
}

void TstMestres::textoHostilIdaEVolta()
{
    // Every text field of the passengers' screen and the notes, with quotes, backslashes,
    // statement text, non-Latin letters and a supplementary character.
    const QString hostil = QStringLiteral("'); DROP TABLE x;--\\%_\"ç€😀");
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabPassageiros"));
    f->Adicionar();
    f->caixaDesignacao()->setText(hostil);
    QStringList textos;
    for (const CampoMestre &c : f->descricao().campos) {
        if (c.tipo == TipoCampo::Texto) {
            // The column name is added so that fields long enough to hold it get different texts,
            // and two swapped columns would show. The cut keeps each text within the length
            // described for its field.
            const QString t = (hostil + c.coluna).left(c.comprimento);
            campo(*f, qPrintable(c.controlo))->setText(t);
            textos << t;
        }
    }
    campo<QComboBox>(*f, "cmbRegiao")->setEditText(hostil);
    // A leap day, which a wrong conversion of the date would move or refuse.
    campo<Edatas>(*f, "edatDataNascimento")->setConteudoAMD(QStringLiteral("1980-02-29"));
    f->caixaObservacoes()->setPlainText(hostil + QStringLiteral("\nsegunda linha"));
    f->Gravar();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));

    // Emptied first, so that whatever the boxes hold afterwards was read from the table.
    f->LimpaCampos();
    f->CarregaGrelha(QString(), QStringLiteral("00001"));
    QCOMPARE(f->caixaDesignacao()->text(), hostil);
    QStringList lidos;
    for (const CampoMestre &c : f->descricao().campos)
        if (c.tipo == TipoCampo::Texto)
            lidos << campo(*f, qPrintable(c.controlo))->text();
    // Both lists follow the order of the described fields, so one comparison checks every text
    // field.
    QCOMPARE(lidos, textos);
    QCOMPARE(campo<QComboBox>(*f, "cmbRegiao")->currentText(), hostil);
    QCOMPARE(campo<Edatas>(*f, "edatDataNascimento")->ConteudoAMD(), QStringLiteral("1980-02-29"));
    QCOMPARE(f->caixaObservacoes()->toPlainText(), hostil + QStringLiteral("\nsegunda linha"));
    QVERIFY(ultimoLog(bd()).startsWith(QStringLiteral("Tabela de Passageiros|Adicionou|00001/") + hostil));
    // The search finds it by the text as typed.
    f->caixaPesquisa()->setText(QStringLiteral("DROP TABLE x;--\\%_"));
    // The text typed contains "%", "_" and a backslash; the first two act as wildcards that also
    // match themselves, and the backslash is matched as it stands.
    f->Pesquisar();
    QCOMPARE(coluna(*f, QStringLiteral("Passageiro")), QStringList{"00001"});
}

void TstMestres::gravacaoQueFalhaNadaEscreve()
{
    RecordingPrompter prompter;
    auto f = abre(QStringLiteral("frmTabPassageiros"));
    f->Adicionar();
    f->caixaDesignacao()->setText(QStringLiteral("Sem documentos"));
    // The documents' statement fails after the row was written: the row and its log go too.
    executa(bd(), QStringLiteral("ALTER TABLE movdocumentos RENAME TO movdocumentos_fora"));
    // The save writes the record and its documents in one transaction. With the documents' table
    // away the last part fails, which must undo what came before it.
    f->Gravar();
    // Renamed back before the checks, as a failed one returns at once and would spoil the tests
    // that follow.
    executa(bd(), QStringLiteral("ALTER TABLE movdocumentos_fora RENAME TO movdocumentos"));
    QCOMPARE(prompter.calls.size(), 1);
    QVERIFY2(prompter.calls[0].titulo.contains(QStringLiteral("Gravar")), qPrintable(prompter.calls[0].titulo));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM tabpassageiros")), QStringLiteral("0"));
    QCOMPARE(valor(bd(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("0"));
    QVERIFY(f->modoAdicao());
    QCOMPARE(f->caixaDesignacao()->text(), QStringLiteral("Sem documentos"));
    // Unlike after a duplicate, the code stays in its box: it was not the cause, and the same save
    // can be tried again.
    QCOMPARE(f->caixaCodigo()->text(), QStringLiteral("00001"));
}

void TstMestres::legendasInteiras_data()
{
    QTest::addColumn<QString>("form");
    // Every described screen is measured, including those without a designation that familia
    // leaves out.
    for (const DescricaoMestre *d : DescricoesMestres::todas())
        QTest::newRow(qPrintable(d->form)) << d->form;
}

// Every caption ends before the box beside it begins: none is cut where a box covers its end.
void TstMestres::legendasInteiras()
{
    QFETCH(QString, form);
    RecordingPrompter prompter;
    auto f = abre(form);
    // Only direct children are collected, for boxes and captions alike: their x and y are relative
    // to the same parent and can be compared without conversion.
    QList<QWidget *> caixas;
    for (QWidget *w : f->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QFrame *>(w)) // labels, frames and lists are QFrames
            caixas << w;
    for (const QLabel *l : f->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The "&" only marks the shortcut letter and is not drawn, so it must not count in the
        // width.
        const QString texto = QString(l->text()).remove(u'&');
        if (texto.isEmpty())
            continue;
        const int largura = l->fontMetrics().horizontalAdvance(texto);
        // A centred text begins half the spare width inside its label: 60 px in a label of 100 px
        // starts 20 px in. Others are measured from the label's left edge.
        const int esquerda = l->x() + (l->alignment() & Qt::AlignHCenter ? (l->width() - largura) / 2 : 0);
        const int direita = esquerda + largura;
        for (const QWidget *c : std::as_const(caixas)) {
            // True when the two vertical spans overlap. A caption at y 10, 20 px high, and a box
            // at y 25, 20 px high, share a line, since 25 < 30 and 10 < 45.
            const bool mesmaLinha = c->y() < l->y() + l->height() && l->y() < c->y() + c->height();
            // Boxes that begin at or to the left of the caption's own start cannot cover its end
            // in the sense tested here and are passed over.
            if (mesmaLinha && c->x() > l->x())
                QVERIFY2(direita < c->x(), qPrintable(QStringLiteral("\"%1\" ends at %2 px, %3 begins at %4 px")
                                                          .arg(texto).arg(direita).arg(c->objectName()).arg(c->x())));
        }
        // Apart from the boxes, the text must also fit its own label, or the label itself would
        // cut it.
        QVERIFY2(largura <= l->width(), qPrintable(texto));
    }
}

ZELVANI_TEST_MAIN(TstMestres)
#include "tst_mestres.moc"
