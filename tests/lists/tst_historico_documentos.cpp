// The document history and its entry editor on the test database: opening, order and
// selection, entries saved with their files and activity-log rows in one transaction, changes,
// removals, failed saves that leave everything as it was and keep the user's choices, viewing
// fresh read-only copies, exporting without ever losing the user's file, and deleting entries.
#include "apoio_documentos.h"
#include "apoio_listas_teste.h"
#include "support/main_teste.h"

#include "app/adatabase.h"
#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "lists/historico_documentos.h"
#include "lists/historico_documentos_dados.h"
#include "lists/historico_documentos_entrada.h"
#include "support/fixed_clock.h"
#include "support/linhas_sql.h"
#include "support/recording_folder_chooser.h"
#include "support/recording_opener.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"
#include "util/sessao.h"
#include "util/teclado.h"
#include "util/transaccao_aberta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using apoio::linhas;

// Serves as IDProcesso in the seeded and saved rows, and appears as the "Processo:" part of the
// log descriptions, so the expected strings below are built from it.
const QString Chave = QStringLiteral("Viagem_0000000007");
// Used in two places: prepara() makes it the history's window title and the save writes it to the
// Opcao column of the log rows.
const QString Titulo = QStringLiteral("Histórico de Documentos de Viagens");
// The half minute matters: the editor shows and stores hours and minutes only, so 23:59:30 must
// come out as 23:59 on 31-12-2023. Rounding up to the next minute would give 00:00 on the first
// day of 2024 and fail the checks on both date and time.
const QDateTime Modificado(QDate(2023, 12, 31), QTime(23, 59, 30));

// Returns the whole file as bytes. A file that cannot be opened gives a marker text instead of an
// empty array, so it cannot pass for a file that is merely empty.
QByteArray conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Runs the deletions queued with deleteLater(). A test function does not return to the event loop
// between its steps, so without this a closed editor would still exist and h.editor() could not be
// trusted to tell whether it is gone.
void apagaAdiados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

// Drives the real windows against one database kept for the whole run. A typical test calls
// prepara() to load the list, opens the editor with cmdAdicionar_Click() or cmdAlterar_Click(),
// fills it, saves, and then reads the tables directly with SQL. Recorders created as local objects
// stand in for message boxes, the folder chooser and the file opener; their answers are queued
// before the click that consumes them, and a message answer is the number of the button counted
// from 1. Tables, folder, clock and regional settings start anew for each test, so no test depends
// on another.
class TstHistoricoDocumentos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // The database goes only after the last test, because init() empties its tables before each
    // one.
    void cleanupTestCase() { m_bd.reset(); }
    void init();
    void cleanup();

    void abreSemEntradas();
    void naoAbre_data();
    void naoAbre();
    void ordemESeleccao();
    void novaEntradaComFicheiros();
    void novaEntradaSemFicheiros();
    void alterarSemMudancas();
    void alterarEntradaApagada();
    void removerFicheiroGuardado();
    void removerFicheiroNovo();
    void gravacaoFalhadaNadaFica();
    void novaEntradaFalhadaGuardaSubProcesso();
    void subProcessoSorteadoNuncaSobrepoe();
    void recusasDaGravacao();
    void consultar();
    void exportar();
    void eliminarEntrada();
    void falhasDaBaseDeDados();
    void adicionarPeloDialogo();
    void teclasEFecho();

private:
    // A file of `tamanho` bytes in the test folder, modified at `Modificado`.
    QString ficheiro(const QString &nome, qsizetype tamanho);
    // Saves a new entry with these files through the windows; the history stays open.
    void gravaEntrada(frmHistDocBin &h, const QStringList &ficheiros, const QString &assunto = QString());
    // QSqlDatabase is a handle: the copy returned here shares the connection of m_bd, so queries
    // made through it see the same data and the same transaction as that connection.
    QSqlDatabase db() const { return m_bd->connection(); }

    // Lives from initTestCase() to cleanupTestCase(), unlike the three members below, which init()
    // creates and cleanup() releases around each test.
    std::unique_ptr<TestDatabase> m_bd;
    // Holds the source files that the tests attach. Its destruction removes them from disk, so
    // paths obtained from ficheiro() are good for one test only.
    std::unique_ptr<QTemporaryDir> m_pasta;
    // Fixes the day-month-year order for dates on screen, which the expected list texts such as
    // "01-05-2023" rely on.
    std::unique_ptr<RegionaisGuard> m_regionais;
    // Stops the clock at 5 March 2024, 10:00, the day that a new entry must propose as its date.
    std::unique_ptr<FixedClock> m_relogio;
};

// Prepares what all the tests share. The session user is set here because the log rows carry it,
// and the table structure must be in place before init() first deletes from the tables.
void TstHistoricoDocumentos::initTestCase()
{
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    EstadoLogin::actual().NomeMaquina = QStringLiteral("POSTO-01");
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("historico_documentos"));
    // The tests cannot mean anything without the tables, so a structure update that does not
    // finish as Feita stops the run at this point.
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
}

// Runs before each test, and before each data row of naoAbre(). Rows are removed with plain SQL
// and not through the windows, so a fault in the deletion code under test cannot leak rows into
// the next test.
void TstHistoricoDocumentos::init()
{
    m_bd->exec(QStringLiteral("DELETE FROM MovDocumentos"));
    m_bd->exec(QStringLiteral("DELETE FROM MovDocumentosBin"));
    m_bd->exec(QStringLiteral("DELETE FROM LogGeral"));
    m_pasta = std::make_unique<QTemporaryDir>();
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_relogio = std::make_unique<FixedClock>(QDate(2024, 3, 5), QTime(10, 0));
}

void TstHistoricoDocumentos::cleanup()
{
    // Windows still waiting to be deleted go first, while the folder, the clock and the regional
    // settings they may have used still exist.
    apagaAdiados();
    // Checked after each test: whatever path was taken, saved, refused or failed, no transaction
    // may stay open on the shared connection, or the next test would run inside it.
    QVERIFY(!TransaccaoAberta);
    m_relogio.reset();
    m_regionais.reset();
    m_pasta.reset();
}

QString TstHistoricoDocumentos::ficheiro(const QString &nome, qsizetype tamanho)
{
    const QString caminho = m_pasta->filePath(nome);
    QFile f(caminho);
    // QVERIFY expands to a plain return, which does not compile in a function that returns a
    // value, so a failure to create the file ends the run instead.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(caminho));
    QByteArray bytes(tamanho, '\0');
    // The pattern depends on both position and size, so a shifted, cut or swapped copy differs
    // from its source. With 10 bytes it starts 10, 17, 24; with 20 bytes it starts 20, 27, 34. As
    // 251 is prime, the sequence repeats only after 251 bytes, out of step with blocks whose size
    // is a power of two, and any longer file also contains zero bytes that would end a text string
    // early.
    for (qsizetype i = 0; i < tamanho; ++i)
        bytes[i] = char((i * 7 + tamanho) % 251);
    f.write(bytes);
    // The buffer has to reach the disk before the time is set. Bytes written later, at close(),
    // would move the modification time to the present and the checks for 31-12-2023 23:59 would
    // fail.
    f.flush();
    f.setFileTime(Modificado, QFileDevice::FileModificationTime);
    f.close();
    return caminho;
}

// An empty subject leaves the one that the editor proposes, which comes from the third argument of
// prepara(). The save must go through without a question, so the subject may not be blank.
void TstHistoricoDocumentos::gravaEntrada(frmHistDocBin &h, const QStringList &ficheiros, const QString &assunto)
{
    h.cmdAdicionar_Click();
    QVERIFY(h.editor());
    frmHistDocBinIns *e = h.editor();
    if (!assunto.isEmpty())
        e->txtAssunto()->setText(assunto);
    for (const QString &f : ficheiros)
        e->acrescentaFicheiro(f);
    e->cmdGravar_Click();
    apagaAdiados();
    // A failed or refused save leaves the editor open, so its absence after the deferred deletions
    // is the sign that the entry was really saved.
    QVERIFY(!h.editor());
}

void TstHistoricoDocumentos::abreSemEntradas()
{
    RecordingPrompter prompter;
    frmHistDocBin h;
    // Before prepara() the window carries a general title; the caller's title replaces it only
    // when the history is opened.
    QCOMPARE(h.windowTitle(), QStringLiteral("Guardar Documentos na Base de Dados"));
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    QCOMPARE(h.windowTitle(), Titulo);
    QCOMPARE(h.lvwTabela1()->linhas(), 0);
    QCOMPARE(h.lvwTabela1()->modelo()->colunas(), 5);
    // With no entry selected, changing and deleting must both do nothing: no editor opens, and no
    // confirmation is asked for a deletion that has no target.
    h.cmdAlterar_Click();
    QVERIFY(!h.editor());
    h.cmdEliminar_Click();
    QVERIFY(prompter.calls.isEmpty());
}

// The three cases in which prepara() must refuse: the rights inventory is running, or the
// passenger key has nothing after its prefix, be it an empty text or only spaces.
void TstHistoricoDocumentos::naoAbre_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<bool>("inventario");
    QTest::newRow("rights inventory") << Chave << true;
    QTest::newRow("passenger box empty") << "Passageiro_" << false;
    QTest::newRow("passenger box blank") << "Passageiro_   " << false;
}

void TstHistoricoDocumentos::naoAbre()
{
    QFETCH(QString, chave);
    QFETCH(bool, inventario);
    // The inventory mode lasts as long as this object lives. The optional lets a single data row
    // switch it on, and being declared before the window it is still active when the window is
    // destroyed.
    std::optional<ModoInventario> modo;
    if (inventario)
        modo.emplace();
    frmHistDocBin h;
    QVERIFY(!h.prepara(chave, Titulo, QStringLiteral("Assunto...")));
    // A refusal must leave the list unfilled as well as return false.
    QCOMPARE(h.lvwTabela1()->linhas(), 0);
}

// Checks the filter by key, the order of the list and the initial selection. Rows come by date,
// and rows of the same date keep the order in which they were inserted: C is inserted third but is
// the oldest and comes first, then A before B. D belongs to another key and has the latest date,
// so it would show up as a fourth row if the filter failed.
void TstHistoricoDocumentos::ordemESeleccao()
{
    m_bd->exec(QStringLiteral(
        "INSERT INTO MovDocumentos (IDProcesso, SubProcesso, Data, Assunto, Gravado) VALUES "
        "('Viagem_0000000007', 'A', '2024-01-02', 'primeiro do dia', 'N'), "
        "('Viagem_0000000007', 'B', '2024-01-02', 'segundo do dia', 'N'), "
        "('Viagem_0000000007', 'C', '2023-05-01', 'mais antigo', 'S'), "
        "('Cartao_0000000007', 'D', '2024-06-01', 'de outro registo', 'N')"));
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    QCOMPARE(colunaDaLista(*h.lvwTabela1(), 1), (QStringList{"mais antigo", "primeiro do dia", "segundo do dia"}));
    QCOMPARE(colunaDaLista(*h.lvwTabela1(), 0), (QStringList{"01-05-2023", "02-01-2024", "02-01-2024"}));
    // Rows count from 1, so this is the last and most recent entry.
    QCOMPARE(h.lvwTabela1()->linhaActual(), 3);

    // No row is chosen by hand: the editor must open on the entry that the list selected by
    // itself, which is B.
    h.cmdAlterar_Click();
    QVERIFY(h.editor());
    QCOMPARE(h.editor()->windowTitle(), QStringLiteral("Histórico de Documentos - Alteração:"));
    QCOMPARE(h.editor()->txtAssunto()->text(), QStringLiteral("segundo do dia"));
    QCOMPARE(h.editor()->subProcesso(), QStringLiteral("B"));
    QCOMPARE(h.editor()->edatData()->ConteudoAMD(), QStringLiteral("2024-01-02"));
}

// Follows a new entry from the empty editor to the three tables. The apostrophes in a file name
// and in the notes would break any SQL text put together without quoting or bound values.
void TstHistoricoDocumentos::novaEntradaComFicheiros()
{
    RecordingPrompter prompter;
    // Exactly 1 MiB (1024 x 1024 bytes), with the next file one byte longer. A copy made in blocks
    // that mishandled a full last block, or dropped a short one, would show in the lengths and
    // contents compared below.
    const QString exacto = ficheiro(QStringLiteral("contrato.pdf"), 1048576);
    const QString maior = ficheiro(QStringLiteral("fatura d'hotel.jpg"), 1048577);

    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    h.cmdAdicionar_Click();
    frmHistDocBinIns *e = h.editor();
    QVERIFY(e);
    QCOMPARE(e->windowTitle(), QStringLiteral("Histórico de Documentos - Introdução:"));
    QCOMPARE(e->windowModality(), Qt::WindowModal);
    // The proposed date comes from the fixed clock and not from the computer's own.
    QCOMPARE(e->edatData()->ConteudoAMD(), QStringLiteral("2024-03-05"));
    QCOMPARE(e->txtAssunto()->text(), QStringLiteral("Assunto..."));
    QCOMPARE(e->txtAssunto()->maxLength(), 70);
    e->txtObservacoes()->setPlainText(QStringLiteral("nota d'ele"));

    e->acrescentaFicheiro(exacto);
    e->acrescentaFicheiro(maior);
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 0), (QStringList{"contrato.pdf", "fatura d'hotel.jpg"}));
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 1), (QStringList{"31-12-2023", "31-12-2023"}));
    QCOMPARE(e->clsLista()->GetColumnValue(QStringLiteral("FileTime"), 1).toString(), QStringLiteral("23:59"));
    // Zero marks a file that is listed but not yet stored; stored files carry the positive number
    // of their row. Viewing, exporting and removing all depend on this difference.
    QCOMPARE(e->clsLista()->GetColumnValue(QStringLiteral("NumRegisto"), 1).toLongLong(), 0);

    e->cmdGravar_Click();
    apagaAdiados();
    QVERIFY(!h.editor());
    // A save that succeeds is silent, so an empty record also rules out an error message that the
    // checks on the tables would not reveal.
    QVERIFY(prompter.calls.isEmpty());

    const QStringList entrada = linhas(db(), QStringLiteral(
        "SELECT IDProcesso, SubProcesso, Data, Assunto, Observacoes, Gravado FROM MovDocumentos"));
    QCOMPARE(entrada.size(), 1);
    // Each result row comes as one text with its columns joined by a bar. The drawn identifier
    // changes from run to run, so the row is split to check that part by its shape and the rest by
    // exact value.
    const QStringList campos = entrada.first().split(u'|');
    QCOMPARE(campos.at(0), Chave);
    // Eight upper-case hexadecimal digits, a hyphen and one more digit, ten characters in all, as
    // in 0A1B2C3D-4.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]$")).match(campos.at(1)).hasMatch(),
             qPrintable(campos.at(1)));
    QCOMPARE(campos.mid(2), (QStringList{"2024-03-05", "Assunto...", "nota d'ele", "N"}));

    const QStringList ficheiros = linhas(db(), QStringLiteral(
        "SELECT IDProcesso, SubProcesso, FilePath, FileDate, FileTime, length(Documento) FROM MovDocumentosBin "
        "ORDER BY NumRegisto"));
    // Both files must carry the identifier of the entry just read, as that is what ties them to
    // it. The path is stored in full, though the editor's first column shows only the file name.
    QCOMPARE(ficheiros, (QStringList{Chave + u'|' + campos.at(1) + u'|' + exacto + "|2023-12-31|23:59|1048576",
                                     Chave + u'|' + campos.at(1) + u'|' + maior + "|2023-12-31|23:59|1048577"}));
    // Matching lengths do not prove matching contents, so the stored bytes are also compared with
    // the files on disk, in the same order as the rows above.
    QSqlQuery q(db());
    QVERIFY(q.exec(QStringLiteral("SELECT Documento FROM MovDocumentosBin ORDER BY NumRegisto")));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toByteArray() == conteudo(exacto));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toByteArray() == conteudo(maior));

    // One log row for each file added and none for the entry itself. The trailing bar is the empty
    // Detalhe column.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT Utilizador, Opcao, Accao, Descricao, Detalhe FROM LogGeral "
                                         "ORDER BY NumRegisto")),
             (QStringList{"ana|" + Titulo + "|Adicionou|Processo: " + Chave + " Documento: contrato.pdf|",
                          "ana|" + Titulo + "|Adicionou|Processo: " + Chave + " Documento: fatura d'hotel.jpg|"}));

    // The history was reloaded with the new entry selected.
    QCOMPARE(colunaDaLista(*h.lvwTabela1(), 1), QStringList{"Assunto..."});
    QCOMPARE(h.lvwTabela1()->linhaActual(), 1);
}

// An entry needs no files. It still gets its ten-character identifier, and since only files are
// logged, the log stays empty.
void TstHistoricoDocumentos::novaEntradaSemFicheiros()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    gravaEntrada(h, {});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*), min(length(SubProcesso)) FROM MovDocumentos")),
             QStringList{"1|10"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentosBin")), QStringList{"0"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM LogGeral")), QStringList{"0"});
}

// Opening an entry and saving it untouched must leave no trace. Snapshots of both tables are taken
// before and compared after, and the log is emptied in between because the first save had already
// written to it.
void TstHistoricoDocumentos::alterarSemMudancas()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    const QString f = ficheiro(QStringLiteral("bilhete.pdf"), 300);
    gravaEntrada(h, {f}, QStringLiteral("Bilhete"));
    m_bd->exec(QStringLiteral("DELETE FROM LogGeral"));
    const QStringList antes = linhas(db(), QStringLiteral("SELECT * FROM MovDocumentos"));
    // The row numbers would change if the save deleted the files and inserted them again, and the
    // digest would change if it altered their contents.
    const QStringList ficheirosAntes = linhas(db(), QStringLiteral("SELECT NumRegisto, md5(Documento) FROM MovDocumentosBin"));

    h.cmdAlterar_Click();
    frmHistDocBinIns *e = h.editor();
    QVERIFY(e);
    // "A" is the mode of an existing entry being changed.
    QCOMPARE(e->modo(), QStringLiteral("A"));
    QCOMPARE(e->txtAssunto()->text(), QStringLiteral("Bilhete"));
    QCOMPARE(e->lvwDocumentos1()->linhas(), 1);
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 0), QStringList{"bilhete.pdf"});
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 3), QStringList{f});
    QVERIFY(e->clsLista()->GetColumnValue(QStringLiteral("NumRegisto")).toLongLong() > 0);
    e->cmdGravar_Click();
    apagaAdiados();

    QCOMPARE(linhas(db(), QStringLiteral("SELECT * FROM MovDocumentos")), antes);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT NumRegisto, md5(Documento) FROM MovDocumentosBin")), ficheirosAntes);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM LogGeral")), QStringList{"0"});
}

// The list still shows the entry when its row is gone from the table, so cmdAlterar_Click() can
// only notice by reading the database again before it opens the editor.
void TstHistoricoDocumentos::alterarEntradaApagada()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    gravaEntrada(h, {});
    m_bd->exec(QStringLiteral("DELETE FROM MovDocumentos")); // at another workstation
    // Created after the save, so that the single recorded call is the one made by the attempt to
    // change the entry.
    RecordingPrompter prompter;
    h.cmdAlterar_Click();
    QVERIFY(!h.editor());
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls.first().operation, QStringLiteral("alertInfo"));
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Atenção:"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("O registo selecionado foi eliminado por outro utilizador!"));
    QCOMPARE(prompter.calls.first().icon, 2);
}

// A stored file is not deleted when the user removes it from the list: its number goes to
// remocoes() and the row is deleted only by the save. The test goes through it twice, first
// cancelling and then saving.
void TstHistoricoDocumentos::removerFicheiroGuardado()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    gravaEntrada(h, {ficheiro(QStringLiteral("a.pdf"), 10), ficheiro(QStringLiteral("b.pdf"), 20)});
    m_bd->exec(QStringLiteral("DELETE FROM LogGeral"));
    // Files are numbered as they are stored, so the lowest number belongs to a.pdf, the first one
    // passed.
    const QString numA = linhas(db(), QStringLiteral("SELECT min(NumRegisto) FROM MovDocumentosBin")).first();

    RecordingPrompter prompter;
    prompter.answers << 1;
    h.cmdAlterar_Click();
    frmHistDocBinIns *e = h.editor();
    e->lvwDocumentos1()->seleccionaLinha(1);
    e->cmdDelDoc_Click();
    QCOMPARE(prompter.calls.first().operation, QStringLiteral("alertDelete"));
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Eliminação de documento:"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Confirma a eliminação do documento selecionado?"));
    QCOMPARE(prompter.calls.first().pergunta, QStringLiteral("Confirma a eliminação?"));
    QCOMPARE(e->remocoes(), QList<qint64>{numA.toLongLong()});
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 0), QStringList{"b.pdf"});
    e->cmdCancelar_Click();
    apagaAdiados();
    // Cancelling throws the pending removal away, and both files are still stored.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentosBin")), QStringList{"2"});

    prompter.answers << 1;
    h.cmdAlterar_Click();
    // Each opening creates another editor and the previous one has been destroyed, so the pointer
    // must be fetched again.
    e = h.editor();
    e->lvwDocumentos1()->seleccionaLinha(1);
    e->cmdDelDoc_Click();
    e->cmdGravar_Click();
    apagaAdiados();
    QCOMPARE(linhas(db(), QStringLiteral("SELECT FilePath FROM MovDocumentosBin")),
             QStringList{m_pasta->filePath(QStringLiteral("b.pdf"))});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT Opcao, Accao, Descricao FROM LogGeral")),
             QStringList{Titulo + "|Eliminou|Processo: " + Chave + " Documento: a.pdf"});
}

// A file that was never stored just leaves the list. There is no row to delete, so remocoes()
// stays empty, and the final save writes an entry with no files and no log rows.
void TstHistoricoDocumentos::removerFicheiroNovo()
{
    RecordingPrompter prompter;
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    h.cmdAdicionar_Click();
    frmHistDocBinIns *e = h.editor();
    e->acrescentaFicheiro(ficheiro(QStringLiteral("a.pdf"), 10));
    e->acrescentaFicheiro(ficheiro(QStringLiteral("a.pdf"), 10)); // the same file twice is allowed
    // Answers are used in order: the first click gets 2 and keeps both files, the second gets 1
    // and leaves one.
    prompter.answers << 2 << 1;
    e->cmdDelDoc_Click(); // "&Não": kept
    QCOMPARE(e->lvwDocumentos1()->linhas(), 2);
    e->cmdDelDoc_Click();
    QCOMPARE(e->lvwDocumentos1()->linhas(), 1);
    QVERIFY(e->remocoes().isEmpty());
    e->lvwDocumentos1()->seleccionaLinha(1);
    prompter.answers << 1;
    e->cmdDelDoc_Click();
    QCOMPARE(e->lvwDocumentos1()->linhas(), 0);
    e->cmdDelDoc_Click(); // an empty list asks nothing
    // Four clicks on remove, three questions: the last click found nothing to remove.
    QCOMPARE(prompter.calls.size(), 3);
    e->cmdGravar_Click();
    apagaAdiados();
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentos")), QStringList{"1"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentosBin")), QStringList{"0"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM LogGeral")), QStringList{"0"});
}

// The save has three things to do, namely remove a stored file, add a new one and change the
// subject, and it fails on the file that cannot be read. None of the three may remain in the
// database, while all of them must remain in the editor.
void TstHistoricoDocumentos::gravacaoFalhadaNadaFica()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    gravaEntrada(h, {ficheiro(QStringLiteral("a.pdf"), 10)}, QStringLiteral("Original"));
    m_bd->exec(QStringLiteral("DELETE FROM LogGeral"));
    const QStringList entradaAntes = linhas(db(), QStringLiteral("SELECT * FROM MovDocumentos"));
    const QStringList ficheirosAntes = linhas(db(), QStringLiteral("SELECT NumRegisto FROM MovDocumentosBin"));

    RecordingPrompter prompter;
    prompter.answers << 1;
    h.cmdAlterar_Click();
    frmHistDocBinIns *e = h.editor();
    e->cmdDelDoc_Click(); // the stored a.pdf
    const QString desaparece = ficheiro(QStringLiteral("desaparece.pdf"), 10);
    e->acrescentaFicheiro(desaparece);
    // The file is deleted from disk after being listed, so the failure comes only when the save
    // needs its contents.
    QVERIFY(QFile::remove(desaparece));
    e->txtAssunto()->setText(QStringLiteral("Mudado"));
    e->cmdGravar_Click();
    apagaAdiados();

    // The deferred deletions have already run, so an editor that had been closed would be gone by
    // now. This also keeps the pointer e valid for the checks that follow.
    QVERIFY(h.editor());
    QCOMPARE(prompter.operations(), (QStringList{"alertDelete", "alertError"}));
    QCOMPARE(prompter.calls.last().titulo, QStringLiteral("Histórico de Documentos - Alteração:"));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("cmdGravar"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT * FROM MovDocumentos")), entradaAntes);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT NumRegisto FROM MovDocumentosBin")), ficheirosAntes);
    // The removal of a.pdf would have been logged, so an empty log shows that log rows are undone
    // together with the rest.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM LogGeral")), QStringList{"0"});
    // The user's choices are kept for another try: the removal too.
    QCOMPARE(e->remocoes(), QList<qint64>{ficheirosAntes.first().toLongLong()});
    QCOMPARE(e->txtAssunto()->text(), QStringLiteral("Mudado"));
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 0), QStringList{"desaparece.pdf"});

    // The missing file is new and so just drops off the list. The second save then carries out
    // what was still pending: the new subject and the removal of a.pdf, which gives the single log
    // row.
    prompter.answers << 1;
    e->cmdDelDoc_Click();
    e->cmdGravar_Click();
    apagaAdiados();
    QVERIFY(!h.editor());
    QCOMPARE(linhas(db(), QStringLiteral("SELECT Assunto FROM MovDocumentos")), QStringList{"Mudado"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentosBin")), QStringList{"0"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT Accao FROM LogGeral")), QStringList{"Eliminou"});
}

// The identifier present after a failed save must be the one used when the save is tried again, so
// that both attempts concern the same entry.
void TstHistoricoDocumentos::novaEntradaFalhadaGuardaSubProcesso()
{
    RecordingPrompter prompter;
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    h.cmdAdicionar_Click();
    frmHistDocBinIns *e = h.editor();
    // A path that leads nowhere is accepted into the list without a message; the error comes when
    // the save tries to read it.
    e->acrescentaFicheiro(m_pasta->filePath(QStringLiteral("nunca-existiu.pdf")));
    e->cmdGravar_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Histórico de Documentos - Introdução:"));
    const QString sub = e->subProcesso();
    QCOMPARE(sub.size(), 10);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentos")), QStringList{"0"});

    prompter.answers << 1;
    e->cmdDelDoc_Click();
    e->cmdGravar_Click();
    apagaAdiados();
    QCOMPARE(linhas(db(), QStringLiteral("SELECT SubProcesso FROM MovDocumentos")), QStringList{sub});
}

// Calls Grava() directly, without the windows, because a clash between drawn identifiers cannot be
// provoked through them. The flag subProcessoSorteado decides what an existing identifier means: a
// clash to be avoided when it is true, the entry to be updated when it is false.
void TstHistoricoDocumentos::subProcessoSorteadoNuncaSobrepoe()
{
    m_bd->exec(QStringLiteral("INSERT INTO MovDocumentos (IDProcesso, SubProcesso, Data, Assunto, Gravado) VALUES "
                              "('Viagem_0000000007', '0A1B2C3D-4', '2024-01-01', 'existente', 'S')"));
    HistoricoDocumentos::Gravacao g;
    g.opcao = Titulo;
    g.idProcesso = Chave;
    g.subProcesso = QStringLiteral("0a1b2c3d-4"); // the same, compared without regard to case
    g.subProcessoSorteado = true;
    g.data = QStringLiteral("2024-03-05");
    g.assunto = QStringLiteral("nova");
    HistoricoDocumentos::Grava(g);
    // Grava() writes the identifier finally used back into the structure, which is how the caller
    // learns that another one was drawn.
    QVERIFY(g.subProcesso.compare(QStringLiteral("0A1B2C3D-4"), Qt::CaseInsensitive) != 0);
    // The existing row is intact and the new entry has a row of its own, with Gravado set to N.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT SubProcesso, Assunto, Gravado FROM MovDocumentos ORDER BY NumRegisto")),
             (QStringList{"0A1B2C3D-4|existente|S", g.subProcesso + "|nova|N"}));

    // An entry being changed is written over, as before.
    HistoricoDocumentos::Gravacao a = g;
    // The copy carries the identifier drawn above, so it has to be pointed back at the existing
    // entry before it can update that one.
    a.subProcesso = QStringLiteral("0A1B2C3D-4");
    a.subProcessoSorteado = false;
    a.assunto = QStringLiteral("mudada");
    HistoricoDocumentos::Grava(a);
    // The subject changes but Gravado stays S: an update leaves that column as it was, and N is
    // given only to new entries.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT Assunto, Gravado FROM MovDocumentos ORDER BY NumRegisto")),
             (QStringList{"mudada|S", "nova|N"}));

    const QString guid = HistoricoDocumentos::GerarGUID();
    // Braces around upper-case groups of 8, 4, 4, 4 and 12 digits, 38 characters with the hyphens.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")).match(guid).hasMatch(),
             qPrintable(guid));
}

// A missing date is a plain refusal, while a blank subject is a question the user may override.
// The editor stays open after a refusal, so the same one is used for all three attempts.
void TstHistoricoDocumentos::recusasDaGravacao()
{
    RecordingPrompter prompter;
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    h.cmdAdicionar_Click();
    frmHistDocBinIns *e = h.editor();

    e->edatData()->setConteudoAMD(QString());
    e->cmdGravar_Click();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls.first().operation, QStringLiteral("alertInfo"));
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Histórico de documentos"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não pode gravar sem indicar a data!"));
    QCOMPARE(prompter.calls.first().icon, 2);

    e->edatData()->setConteudoAMD(QStringLiteral("2024-03-01"));
    // Spaces alone count as no subject.
    e->txtAssunto()->setText(QStringLiteral("   "));
    prompter.answers << 2;
    e->cmdGravar_Click();
    // This refers to an element inside the recorder's list, so it is read only before the next
    // click, which could add a call and move the elements.
    const PromptCall &c = prompter.calls.at(1);
    QCOMPARE(c.operation, QStringLiteral("alertYesNo"));
    QCOMPARE(c.titulo, QStringLiteral("Histórico de Documentos:"));
    QCOMPARE(c.mensagem, QStringLiteral("Registo sem Assunto"));
    QCOMPARE(c.pergunta, QString());
    QCOMPARE(c.icon, 1);
    QCOMPARE(c.botoes, (QStringList{"C&ontinuar", "&Voltar"}));
    // The default is the second button, "&Voltar", so pressing Enter without reading does not
    // save.
    QCOMPARE(c.defaultIndex, 2);
    QVERIFY(h.editor());
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentos")), QStringList{"0"});

    prompter.answers << 1;
    e->cmdGravar_Click();
    apagaAdiados();
    QVERIFY(!h.editor());
    // Once the user insists, the subject is stored as typed, with its three spaces.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT Data, Assunto FROM MovDocumentos")), QStringList{"2024-03-01|   "});
}

// Viewing hands a temporary copy to the opener, with the original file name but without write
// permission, so that nobody edits a copy in the belief that it changes the stored document.
void TstHistoricoDocumentos::consultar()
{
    RecordingOpener abridor;
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    const QString original = ficheiro(QStringLiteral("recibo.pdf"), 5000);
    gravaEntrada(h, {original});

    RecordingPrompter prompter;
    h.cmdAlterar_Click();
    frmHistDocBinIns *e = h.editor();
    e->cmdSeeDoc_Click();
    e->cmdSeeDoc_Click();
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(abridor.calls.size(), 2);
    QStringList copias;
    for (const RecordingOpener::Chamada &c : abridor.calls) {
        const QString copia = c.endereco.toLocalFile();
        QCOMPARE(QFileInfo(copia).fileName(), QStringLiteral("recibo.pdf"));
        QVERIFY(conteudo(copia) == conteudo(original));
        QCOMPARE(QFileInfo(copia).permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);
        // The editor is passed as the owner of the view, and not the history window.
        QCOMPARE(c.dono.data(), e);
        copias << QFileInfo(copia).absolutePath();
    }
    QVERIFY(copias.at(0) != copias.at(1)); // a fresh folder for each view

    // A file not stored yet, and a stored one gone meanwhile: nothing is opened.
    e->acrescentaFicheiro(ficheiro(QStringLiteral("novo.pdf"), 3));
    // The file just added is the current row, and having no number it is refused before any search
    // in the database.
    e->cmdSeeDoc_Click();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls.last().titulo, QStringLiteral("Não é possível exportar o documento"));
    QCOMPARE(prompter.calls.last().mensagem,
             QStringLiteral("O documento selecionado não se encontra gravado na base de dados!"));
    QCOMPARE(prompter.calls.last().icon, 0);

    // The list is not reloaded, so recibo.pdf still shows a number whose row no longer exists.
    m_bd->exec(QStringLiteral("DELETE FROM MovDocumentosBin"));
    e->lvwDocumentos1()->seleccionaLinha(1);
    e->cmdSeeDoc_Click();
    QCOMPARE(prompter.calls.size(), 2);
    QCOMPARE(prompter.calls.last().titulo, QStringLiteral("Consulta de documento"));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("O documento não foi encontrado."));
    QCOMPARE(prompter.calls.last().icon, 2);
    // Neither of the two refusals reached the opener: the count is still that of the first two
    // views.
    QCOMPARE(abridor.calls.size(), 2);
}

// Goes through the outcomes of an export in turn, using a single editor. Most steps clear the
// recorder first, so that operations() tells only of the click just made.
void TstHistoricoDocumentos::exportar()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    const QString original = ficheiro(QStringLiteral("recibo.pdf"), 5000);
    gravaEntrada(h, {original});
    QTemporaryDir destino;
    const QString alvo = destino.filePath(QStringLiteral("recibo.pdf"));

    RecordingPrompter prompter;
    RecordingFolderChooser pastas;
    h.cmdAlterar_Click();
    frmHistDocBinIns *e = h.editor();

    // With no answer queued the chooser behaves as cancelled. It has been asked once, and nothing
    // else happens.
    e->cmdExportDoc_Click(); // chooser cancelled
    QCOMPARE(pastas.calls.size(), 1);
    QCOMPARE(pastas.calls.first().titulo, QStringLiteral("Indique o Destino do Ficheiro:"));
    QVERIFY(prompter.calls.isEmpty());

    // A folder that does not exist ends the export quietly, just as a cancelled choice does.
    pastas.answers << destino.filePath(QStringLiteral("nao-existe"));
    e->cmdExportDoc_Click();
    QVERIFY(prompter.calls.isEmpty());

    pastas.answers << destino.path();
    e->cmdExportDoc_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls.last().titulo, QStringLiteral("Exportação de documentos"));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Exportação terminada!"));
    QCOMPARE(prompter.calls.last().icon, 0);
    QVERIFY(conteudo(alvo) == conteudo(original));

    // An existing file: both dates shown, kept on "&Não".
    QFile f(alvo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("do utilizador");
    f.flush();
    // A time different from that of the stored file, with seconds that the message must drop:
    // 08:05:40 is shown as 08:05.
    f.setFileTime(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 40)), QFileDevice::FileModificationTime);
    f.close();
    prompter.clear();
    prompter.answers << 2;
    pastas.answers << destino.path();
    e->cmdExportDoc_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertYesNo"});
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.titulo, QStringLiteral("Exportar Documento para Disco"));
    QCOMPARE(c.mensagem, QStringLiteral("O Ficheiro Actualmente no Sistema Foi Modificado pela última vez em:\r"
                                        "29-02-2024 08:05\r\r"
                                        "O Ficheiro Existente na Base de Dados Foi Modificado pela última vez em:\r"
                                        "31-12-2023 23:59."));
    QCOMPARE(c.pergunta, QStringLiteral("Sobrepor o ficheiro existente no sistema?"));
    QCOMPARE(c.icon, 1);
    QCOMPARE(c.botoes, (QStringList{"&Sim", "&Não"}));
    QCOMPARE(c.defaultIndex, 2);
    QCOMPARE(conteudo(alvo), QByteArray("do utilizador"));

    // "&Sim" with the row gone meanwhile: the user's file stays and no success is claimed.
    m_bd->exec(QStringLiteral("UPDATE MovDocumentosBin SET NumRegisto = -NumRegisto"));
    prompter.clear();
    prompter.answers << 1;
    pastas.answers << destino.path();
    e->cmdExportDoc_Click();
    QCOMPARE(prompter.operations(), (QStringList{"alertYesNo", "alertInfo"}));
    QCOMPARE(prompter.calls.last().titulo, QStringLiteral("Exportação de documentos"));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("O documento não foi encontrado."));
    QCOMPARE(prompter.calls.last().icon, 2);
    // The user had agreed to the replacement, yet the old contents are still there: the target may
    // not be touched before the document has been found.
    QCOMPARE(conteudo(alvo), QByteArray("do utilizador"));

    // "&Sim": replaced, also when the user's file was read-only.
    m_bd->exec(QStringLiteral("UPDATE MovDocumentosBin SET NumRegisto = -NumRegisto"));
    // Leaves the file without write permission for its owner, so simply opening it for writing
    // could be denied.
    QVERIFY(QFile::setPermissions(alvo, QFileDevice::ReadOwner));
    prompter.clear();
    prompter.answers << 1;
    pastas.answers << destino.path();
    e->cmdExportDoc_Click();
    QCOMPARE(prompter.operations(), (QStringList{"alertYesNo", "alertInfo"}));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Exportação terminada!"));
    QVERIFY(conteudo(alvo) == conteudo(original));

    // A write that fails is reported, never taken for done, and leaves what stands there.
    QTemporaryDir outro;
    // A folder bearing the name of the target file forces the failure. It counts as existing, so
    // the question is asked first, and the write then cannot put a file in its place.
    QVERIFY(QDir(outro.path()).mkdir(QStringLiteral("recibo.pdf")));
    prompter.clear();
    prompter.answers << 1;
    pastas.answers << outro.path();
    e->cmdExportDoc_Click();
    QCOMPARE(prompter.operations(), (QStringList{"alertYesNo", "alertError"}));
    QCOMPARE(prompter.calls.last().titulo, QStringLiteral("Histórico de Documentos - Alteração:"));
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("cmdExportDoc"));
    QVERIFY(QFileInfo(outro.filePath(QStringLiteral("recibo.pdf"))).isDir());

    // A file not stored yet is not exported.
    e->acrescentaFicheiro(ficheiro(QStringLiteral("novo.pdf"), 3));
    prompter.clear();
    // The folder is valid, so only the state of the document can explain why novo.pdf does not
    // appear there.
    pastas.answers << destino.path();
    e->cmdExportDoc_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Não é possível exportar o documento"));
    QVERIFY(!QFile::exists(destino.filePath(QStringLiteral("novo.pdf"))));
}

// Deletes an entry together with its files while another entry stays untouched. Both entries have
// a file, so a deletion that ignored the identifier would show in either table.
void TstHistoricoDocumentos::eliminarEntrada()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    gravaEntrada(h, {ficheiro(QStringLiteral("a.pdf"), 10)}, QStringLiteral("primeira"));
    gravaEntrada(h, {ficheiro(QStringLiteral("b.pdf"), 10)}, QStringLiteral("segunda"));
    m_bd->exec(QStringLiteral("DELETE FROM LogGeral"));
    QCOMPARE(h.lvwTabela1()->linhas(), 2);

    RecordingPrompter prompter;
    // The entry saved last is the selected one, so the first has to be chosen explicitly.
    h.lvwTabela1()->seleccionaLinha(1);
    prompter.answers << 2;
    h.cmdEliminar_Click();
    QCOMPARE(prompter.calls.first().operation, QStringLiteral("alertDelete"));
    QCOMPARE(prompter.calls.first().titulo, Titulo);
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Tenha em atenção que a eliminação é irreversível!"));
    QCOMPARE(prompter.calls.first().pergunta, QStringLiteral("Confirma a eliminação?"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentos")), QStringList{"2"});

    prompter.answers << 1;
    h.cmdEliminar_Click();
    QVERIFY(!TransaccaoAberta);
    QCOMPARE(colunaDaLista(*h.lvwTabela1(), 1), QStringList{"segunda"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT Assunto FROM MovDocumentos")), QStringList{"segunda"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT FilePath FROM MovDocumentosBin")),
             QStringList{m_pasta->filePath(QStringLiteral("b.pdf"))});
    // Deleting a whole entry writes nothing to the log, unlike removing a single file in the
    // editor.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM LogGeral")), QStringList{"0"});
}

// Renaming a table for the duration of one click makes the statements on it fail without touching
// its rows.
void TstHistoricoDocumentos::falhasDaBaseDeDados()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    gravaEntrada(h, {ficheiro(QStringLiteral("a.pdf"), 10)}, QStringLiteral("primeira"));
    gravaEntrada(h, {ficheiro(QStringLiteral("b.pdf"), 10)}, QStringLiteral("segunda"));

    // The entry goes first and its files fail: the entry comes back and the list stays.
    RecordingPrompter prompter;
    m_bd->exec(QStringLiteral("ALTER TABLE MovDocumentosBin RENAME TO MovDocumentosBinFora"));
    prompter.answers << 1;
    h.cmdEliminar_Click();
    // The name is restored before any check, because the checks read this table and a check that
    // failed earlier would leave it missing for the tests that follow.
    m_bd->exec(QStringLiteral("ALTER TABLE MovDocumentosBinFora RENAME TO MovDocumentosBin"));
    QVERIFY(!TransaccaoAberta);
    QCOMPARE(prompter.operations(), (QStringList{"alertDelete", "alertError"}));
    QCOMPARE(prompter.calls.last().titulo, Titulo);
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("cmdEliminar"));
    // The list still shows both entries: it may not drop a row for a deletion that was undone.
    QCOMPARE(colunaDaLista(*h.lvwTabela1(), 1), (QStringList{"primeira", "segunda"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentos")), QStringList{"2"});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT count(*) FROM MovDocumentosBin")), QStringList{"2"});

    prompter.clear();
    m_bd->exec(QStringLiteral("ALTER TABLE MovDocumentos RENAME TO MovDocumentosFora"));
    h.cmdRefresh_Click();
    m_bd->exec(QStringLiteral("ALTER TABLE MovDocumentosFora RENAME TO MovDocumentos"));
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls.first().titulo, Titulo);
    // The message is the name of the routine that failed, here the one that loads the list, and
    // not that of the button pressed.
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("CarregarRegistos"));
}

// Replaces the dialog that asks for a document with a function, so the button can be tested
// without a window waiting for input. Returning false means the user gave up.
void TstHistoricoDocumentos::adicionarPeloDialogo()
{
    frmHistDocBin h;
    QVERIFY(h.prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    h.cmdAdicionar_Click();
    frmHistDocBinIns *e = h.editor();
    QVERIFY(e);
    const QString f = ficheiro(QStringLiteral("digitalizado.jpg"), 40);
    QList<QWidget *> pais;
    bool escolhe = false;
    e->setPedeDocumento([&](QWidget *pai, QString &caminho, QString &data) {
        pais << pai;
        if (!escolhe)
            return false;
        caminho = f;
        data = QStringLiteral("2020-01-01"); // the entry date is not used
        return true;
    });

    e->cmdAddDoc_Click(); // given up: nothing listed
    QCOMPARE(e->lvwDocumentos1()->linhas(), 0);
    escolhe = true;
    e->cmdAddDoc_Click();
    // The dialog was asked for on both clicks, each time with the editor as its parent.
    QCOMPARE(pais, (QList<QWidget *>{e, e}));
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 0), QStringList{"digitalizado.jpg"});
    // The date shown is the modification date of the file, not the 2020-01-01 that the function
    // handed back.
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 1), QStringList{"31-12-2023"});
    QCOMPARE(colunaDaLista(*e->lvwDocumentos1(), 3), QStringList{f});
    QCOMPARE(e->clsLista()->GetColumnValue(QStringLiteral("FileTime")).toString(), QStringLiteral("23:59"));
    QCOMPARE(e->clsLista()->GetColumnValue(QStringLiteral("NumRegisto")).toLongLong(), 0);
}

// Covers the keys and the closing order, which need windows that are really shown. The history is
// created with new so that the test decides when it is destroyed.
void TstHistoricoDocumentos::teclasEFecho()
{
    auto *h = new frmHistDocBin;
    QVERIFY(h->prepara(Chave, Titulo, QStringLiteral("Assunto...")));
    h->show();
    h->lvwTabela1()->setFocus();
    QTest::keyClick(h->lvwTabela1(), Qt::Key_Escape);
    QVERIFY(h->isVisible());

    h->cmdAdicionar_Click();
    // Becomes null when the editor is destroyed, which allows the check at the end without
    // touching a deleted object.
    QPointer<frmHistDocBinIns> e = h->editor();
    QVERIFY(e);
    QTest::keyClick(e->txtAssunto(), Qt::Key_Escape);
    QVERIFY(e->isVisible());

    // Through the keyboard routine, Enter in the notes moves on instead of starting a line.
    const FiltroTeclado rotina;
    e->activateWindow();
    // Qt reports a focus widget only for the active window, so without this wait the focus check
    // could fail for reasons unrelated to the key.
    QVERIFY(QTest::qWaitForWindowActive(e));
    e->txtObservacoes()->setFocus();
    QTest::keyClicks(e->txtObservacoes(), QStringLiteral("nota"));
    QTest::keyClick(e->txtObservacoes(), Qt::Key_Return);
    // Lets a focus change that was only posted take place before the focus is read.
    QCoreApplication::processEvents();
    QCOMPARE(e->txtObservacoes()->toPlainText(), QStringLiteral("nota"));
    QCOMPARE(QApplication::focusWidget(), e->lvwDocumentos1());

    h->cmdFechar_Click(); // the editor goes with it
    apagaAdiados();
    // Reading the window here, after the deferred deletions, requires that closing merely hides
    // it; the delete at the end is what destroys it.
    QVERIFY(!h->isVisible());
    QVERIFY(!e);
    delete h;
}

// The class is declared in a .cpp file, so the code that moc generates for its Q_OBJECT has to be
// included here, after the declaration, for the program to link.
ZELVANI_TEST_MAIN(TstHistoricoDocumentos)
#include "tst_historico_documentos.moc"
