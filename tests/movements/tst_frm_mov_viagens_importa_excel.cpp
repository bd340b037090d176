// The import screen with a file chooser and a prompter that answer from scripts, over a seeded
// database: loading a sheet into the ticked grid, refusing bad files, processing with its
// report, and a failing run that leaves nothing behind.
#include "app/registo_ecras.h"
#include "lists/grid_view.h"
#include "movements/apoio_folhas.h"
#include "movements/apoio_viagens.h"
#include "movements/ecras_movements.h"
#include "movements/frm_mov_viagens_importa_excel.h"
#include "support/main_teste.h"
#include "support/recording_file_chooser.h"
#include "support/recording_prompter.h"
#include "util/regionais.h"
#include "util/transaccao_aberta.h"
#include "xls/protocolo_leitor_xls.h"

#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace apoio_viagens;

namespace {

const QString Carregar = QStringLiteral("Carregar o ficheiro seleccionado?");
const QString Importar = QStringLiteral("Importar Registos da Grelha?");

QStringList cabecalho()
{
    QStringList r;
    // The titles T1 to T26 differ from the grid's own "Coluna n", so a loaded heading row can be
    // told from the starting one.
    for (int n = 1; n <= 26; ++n)
        r << QStringLiteral("T%1").arg(n);
    return r;
}

// A row of 26 cells from "column=text" pairs.
QStringList linhaFolha(const QList<QPair<int, QString>> &valores)
{
    // Columns are given from 1 and must lie between 1 and 26: {12, "05-03-2024"} fills index 11.
    // Cells that are not named stay empty.
    QStringList r(26, QString());
    for (const auto &v : valores)
        r[v.first - 1] = v.second;
    return r;
}

QStringList marcas(const GridView *g)
{
    QStringList r;
    // Text of the first column plus the tick, for example "Eva [x]", which is enough to compare
    // rows and ticks together.
    for (int i = 0; i < g->linhas(); ++i)
        r << g->modelo()->celula(i, 0) + (g->modelo()->marcada(i) ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
    return r;
}

} // namespace

// The database, the folder and the sheet made in initTestCase() serve all tests. Each test creates
// its own screen, with a chooser and prompter that take the place of the user. Trips written by
// processa() stay in the database, so the tests compare counts or states taken before and after a
// run and not fixed totals. A test that changes shared rows has to put them back.
class TstFrmMovViagensImportaExcel : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_bd;
    // The folder and the sheets written into it are removed when this object is destroyed.
    QTemporaryDir m_pasta;
    QString m_folha;

    // A QSqlDatabase is a handle, so the copy returned here works on the same connection and the
    // same session.
    QSqlDatabase db() const { return m_bd->connection(); }

    std::unique_ptr<frmMovViagens_ImportaExcel> ecraCarregado()
    {
        auto f = std::make_unique<frmMovViagens_ImportaExcel>();
        f->Carrega();
        // This chooser and prompter live only until the return. The caller then creates its own,
        // whose recorded calls begin after the loading question.
        RecordingFileChooser chooser;
        chooser.answers << m_folha;
        RecordingPrompter p;
        f->cmdFicheiro_Click();
        return f;
    }

private Q_SLOTS:
    void initTestCase()
    {
        DefRegionais::definir(DefRegionais::portugal());
        QVERIFY(m_pasta.isValid());
        m_bd = baseDados(QStringLiteral("importa_excel"));
        // Passenger P2 gets the number that the sheet carries in column 4 of Eva's row, and the
        // two places are named as in the sheet's columns 13 and 14.
        executa(db(), QStringLiteral("UPDATE tabpassageiros SET contribuinte = '200300400' WHERE passageiro = 'P2';"
                                     "INSERT INTO tabitinerarios (itinerario, designacao, zona) VALUES "
                                     "('LIS', 'Lisboa', 'Sul'), ('OPO', 'Porto', 'Norte')"));
        m_folha = m_pasta.filePath(QStringLiteral("viagens.xlsx"));
        // Four rows under the headings, of which three are loaded: the one with only blanks in its
        // first cell is left out although column 4 is filled. Of the others, "Desconhecido" is the
        // one that cannot be processed.
        QVERIFY(apoio_folhas::xlsxTextos(
            m_folha, {cabecalho(),
                      linhaFolha({{1, "Rui Sá"}, {10, "CC1 Comercial"}, {11, "Reunião"}, {12, "05-03-2024"},
                                  {13, "Sul"}, {14, "Porto"}}),
                      linhaFolha({{1, "   "}, {4, "200300400"}}),
                      linhaFolha({{1, "Desconhecido"}, {11, "Acção de formação"}}),
                      linhaFolha({{1, "Eva"}, {4, "200300400"}, {11, "Formação"}, {24, "SIM"}})}));
    }

    void abreVazioPeloRegisto()
    {
        // Checks the registration by itself: the screen has a factory, is marked modal, and the
        // registry reports no problems.
        RegistoEcras registo(ecrasDoPrograma());
        RegistaEcrasMovements(registo);
        QVERIFY(registo.entrada(u"frmMovViagens_ImportaExcel")->temFabrica());
        QVERIFY(registo.entrada(u"frmMovViagens_ImportaExcel")->modal);
        QCOMPARE(registo.problemas(), QStringList());

        frmMovViagens_ImportaExcel f;
        f.Carrega();
        QCOMPARE(f.windowTitle(), QStringLiteral("Importar de Viagens (Ficheiro de Excel)"));
        // Before a file is chosen the label shows the user's home folder.
        QCOMPARE(f.lblFicheiro()->text(), QDir::homePath());
        GridView *g = f.lvwFicheiro();
        QCOMPARE(g->colunas(), 26);
        QCOMPARE(g->modelo()->coluna(25).texto, QStringLiteral("Coluna 26"));
        QCOMPARE(g->toolTip(), QStringLiteral("Registo de cor Azul= Formação"));
        QCOMPARE(g->linhas(), 0);
    }

    void carregaFolha()
    {
        frmMovViagens_ImportaExcel f;
        f.Carrega();
        RecordingFileChooser chooser;
        chooser.answers << m_folha;
        // No answer is scripted, and the loading question is then taken as accepted.
        RecordingPrompter p;
        f.cmdFicheiro_Click();
        QCOMPARE(chooser.calls.size(), 1);
        QCOMPARE(chooser.calls.first().filtro, QStringLiteral("Ficheiro Excel(*.xls *.xlsx)"));
        QCOMPARE(p.operations(), QStringList{"alertYesNo"});
        QCOMPARE(p.calls.first().titulo, QStringLiteral("Importação de Viagens"));
        QCOMPARE(p.calls.first().pergunta, Carregar);
        QCOMPARE(p.calls.first().botoes, (QStringList{"&Sim", "&Não"}));
        QCOMPARE(f.lblFicheiro()->text(), m_folha);

        GridView *g = f.lvwFicheiro();
        // The sheet's first row becomes the column titles and is not counted among the rows.
        QCOMPARE(g->modelo()->coluna(0).texto, QStringLiteral("T1"));
        QCOMPARE(g->modelo()->coluna(25).texto, QStringLiteral("T26"));
        QCOMPARE(marcas(g), (QStringList{"Rui Sá [x]", "Desconhecido [x]", "Eva [x]"}));
        QCOMPARE(g->modelo()->celula(0, 11), QStringLiteral("05-03-2024"));
        // The last loaded row becomes the current one.
        QCOMPARE(g->linhaActual(), 3);
        // Rows whose reason says "formação" in any case are blue, the others keep the default.
        QCOMPARE(g->modelo()->cor(0, 0).isValid(), false);
        // Checked away from the first column to show that the colour covers more than the first
        // cell. "Acção de formação" matches inside the text, and "Formação" matches in spite of
        // its capital.
        QCOMPARE(g->modelo()->cor(1, 5), QColor(0, 0, 255));
        QCOMPARE(g->modelo()->cor(2, 0), QColor(0, 0, 255));
        QCOMPARE(g->modelo()->negrito(2, 0), false);
    }

    void naoCarrega_data()
    {
        QTest::addColumn<QString>("ficheiro");
        // Answer 1 is "&Sim" and 2 is "&Não", by the order of the buttons.
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QStringList>("operacoes");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QByteArray>("falhaLeitorXls"); // what the .xls reading process is made to do
        // A cancelled choice ends before any question, so the answer 1 in this row is never used.
        QTest::newRow("escolha cancelada") << "" << 1 << QStringList() << "" << QByteArray();
        QTest::newRow("não carregar") << "viagens.xlsx" << 2 << QStringList{"alertYesNo"} << "" << QByteArray();
        QTest::newRow("não é um livro") << "texto.xlsx" << 1 << QStringList{"alertYesNo", "messageBox"}
                                        << "O ficheiro texto.xlsx não é um livro .xls ou .xlsx válido." << QByteArray();
        QTest::newRow("vazio") << "vazio.xls" << 1 << QStringList{"alertYesNo", "messageBox"}
                               << "O ficheiro vazio.xls está vazio." << QByteArray();
        QTest::newRow("protegido") << "cifrado.xlsx" << 1 << QStringList{"alertYesNo", "messageBox"}
                                   << "O ficheiro cifrado.xlsx está protegido por palavra-passe e não pode ser lido."
                                   << QByteArray();
        // The .xls file is read in a separate process. When that process dies the screen must
        // survive and report it like any other file it cannot read.
        QTest::newRow("o leitor de .xls morre")
            << "morre.xls" << 1 << QStringList{"alertYesNo", "messageBox"}
            << "O ficheiro morre.xls não é uma folha de cálculo válida: o leitor terminou sem resposta."
            << QByteArray("segv");
    }
    // The grid keeps what it showed; a refused file is told with the critical icon.
    void naoCarrega()
    {
        QFETCH(QString, ficheiro);
        QFETCH(int, resposta);
        QFETCH(QStringList, operacoes);
        QFETCH(QString, mensagem);
        QFETCH(QByteArray, falhaLeitorXls);
        QVERIFY(apoio_folhas::grava(m_pasta.filePath(QStringLiteral("texto.xlsx")), "Nome;BI\n"));
        // The same bytes as cifrado.xlsx. What sets this case apart is the failure asked of the
        // reader, not the content.
        QVERIFY(apoio_folhas::grava(m_pasta.filePath(QStringLiteral("morre.xls")), apoio_folhas::contentorCifrado()));
        // Set before the click so that the reading process inherits it. The sheet loaded by
        // ecraCarregado() in the meantime is an .xlsx and still loads.
        if (!falhaLeitorXls.isEmpty())
            qputenv(ProtocoloLeitorXls::VariavelFalha, falhaLeitorXls);
        // Runs on every way out, including a failing check, so the forced failure does not reach
        // the next row or test.
        const auto semFalha = qScopeGuard([] { qunsetenv(ProtocoloLeitorXls::VariavelFalha); });
        QVERIFY(apoio_folhas::grava(m_pasta.filePath(QStringLiteral("vazio.xls")), {}));
        QVERIFY(apoio_folhas::grava(m_pasta.filePath(QStringLiteral("cifrado.xlsx")), apoio_folhas::contentorCifrado()));
        auto f = ecraCarregado();
        // The screen already shows three rows, so a refused file that cleared the grid would be
        // noticed.
        const QStringList antes = marcas(f->lvwFicheiro());
        RecordingFileChooser chooser;
        chooser.answers << (ficheiro.isEmpty() ? QString() : m_pasta.filePath(ficheiro));
        RecordingPrompter p;
        p.answers << resposta;
        f->cmdFicheiro_Click();
        QCOMPARE(p.operations(), operacoes);
        if (!mensagem.isEmpty()) {
            QCOMPARE(p.calls.last().mensagem, mensagem);
            QCOMPARE(p.calls.last().icon, int(IconeCaixa::Critico));
        }
        QCOMPARE(marcas(f->lvwFicheiro()), antes);
        // The label follows the choice and not the loading: it names the file even when it is
        // refused or the answer is no, and it is emptied by a cancelled choice.
        QCOMPARE(f->lblFicheiro()->text(), ficheiro.isEmpty() ? QString() : m_pasta.filePath(ficheiro));
    }

    void processa()
    {
        auto f = ecraCarregado();
        GridView *g = f->lvwFicheiro();
        const QString antes = valor(db(), QStringLiteral("SELECT count(*) FROM movviagens"));
        RecordingPrompter p;
        f->cmdProcessar_Click();
        QCOMPARE(p.operations(), (QStringList{"alertYesNo", "alertInfo"}));
        QCOMPARE(p.calls.first().pergunta, Importar);
        QCOMPARE(p.calls.last().titulo, QStringLiteral("Fim de Processamento."));
        // Rui Sá and Eva become trips, while "Desconhecido" is counted as not processed and loses
        // its tick.
        QCOMPARE(p.calls.last().mensagem,
                 QStringLiteral("\r\nRelatório:\r\n      2 Viagens Processadas.\r\n      1 Viagens Não Processadas."));
        QCOMPARE(p.calls.last().icon, 0);
        QCOMPARE(marcas(g), (QStringList{"Rui Sá [x]", "Desconhecido [ ]", "Eva [x]"}));
        // TransaccaoAberta is a flag outside the screen, so a run that left it set would reach
        // beyond this test.
        QVERIFY(!TransaccaoAberta);
        // Compared with the count before the run, because other tests may have added trips to the
        // same database.
        QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens")).toInt(), antes.toInt() + 2);
        QCOMPARE(valor(db(), QStringLiteral("SELECT descricao FROM loggeral WHERE accao = 'Importou' "
                                            "ORDER BY numregisto DESC LIMIT 1")),
                 QStringLiteral("Ficheiro de Excel: viagens.xlsx"));

        // Again: the ticked rows become further trips; the unticked row is counted nowhere.
        p.clear();
        f->cmdProcessar_Click();
        // The line for trips not processed is missing when there are none. The count is then 2 + 2
        // = 4 above the start.
        QCOMPARE(p.calls.last().mensagem, QStringLiteral("\r\nRelatório:\r\n      2 Viagens Processadas."));
        QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens")).toInt(), antes.toInt() + 4);
    }

    void processaNada()
    {
        frmMovViagens_ImportaExcel vazio;
        vazio.Carrega();
        RecordingPrompter p;
        // With an empty grid the button does nothing, not even ask.
        vazio.cmdProcessar_Click();
        QCOMPARE(p.operations(), QStringList());

        auto f = ecraCarregado();
        const QStringList estadoAntes = estado(db());
        // Answers "&Não": the ticks and the database must both stay as they were.
        p.answers << 2;
        f->cmdProcessar_Click();
        QCOMPARE(p.operations(), QStringList{"alertYesNo"});
        QCOMPARE(marcas(f->lvwFicheiro()), (QStringList{"Rui Sá [x]", "Desconhecido [x]", "Eva [x]"}));
        QCOMPARE(estado(db()), estadoAntes);
    }

    // Without its Locker row the run fails: reported for "Processar", no report, nothing kept,
    // and the screen is free for the next try.
    void falhaNoProcessamento()
    {
        auto f = ecraCarregado();
        // The rows are kept in a temporary table, which belongs to this database session, so they
        // must be restored through the same connection.
        executa(db(), QStringLiteral("CREATE TEMP TABLE guarda AS SELECT * FROM locker; DELETE FROM locker"));
        // Taken after the delete, so the comparison below shows only what the failing run itself
        // changed.
        const QStringList antes = estado(db());
        RecordingPrompter p;
        f->cmdProcessar_Click();
        QCOMPARE(p.operations(), (QStringList{"alertYesNo", "alertInfo"}));
        QCOMPARE(p.calls.last().titulo, QStringLiteral("Importar de Viagens (Ficheiro de Excel) -> Processar"));
        QVERIFY(p.calls.last().mensagem.contains(QStringLiteral("Locker")));
        QCOMPARE(estado(db()), antes);
        QVERIFY(!TransaccaoAberta);
        // Undoing the database work does not undo the ticks: "Desconhecido" was already unticked
        // when the run failed and stays so.
        QCOMPARE(marcas(f->lvwFicheiro()), (QStringList{"Rui Sá [x]", "Desconhecido [ ]", "Eva [x]"}));

        // Puts the rows back for this second attempt and for any later test, then drops the copy.
        executa(db(), QStringLiteral("INSERT INTO locker SELECT * FROM guarda; DROP TABLE guarda"));
        p.clear();
        f->cmdProcessar_Click();
        // The same screen gets through to its report, so the failure left nothing that blocks the
        // next run.
        QCOMPARE(p.calls.last().titulo, QStringLiteral("Fim de Processamento."));
    }
};

ZELVANI_TEST_MAIN(TstFrmMovViagensImportaExcel)
#include "tst_frm_mov_viagens_importa_excel.moc"
