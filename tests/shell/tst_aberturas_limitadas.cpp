// Screens opened through the gate, and listings printed, while another session holds a table they
// read whole (a change of structure, a table emptied or locked by hand): each waits one bound in
// all, whatever it reads and on whichever connection, then is not shown (nothing printed) and the
// user is told which table and who holds it. The connections keep their own lock wait afterwards.
#include "anfitriao_guarda.h"
#include "app/acessos_direitos.h"
#include "app/anfitriao_ecras.h"
#include "app/registo_ecras.h"
#include "backup/ecras_backup.h"
#include "lists/grid_view.h"
#include "lists/historico_documentos.h"
#include "lists/historico_documentos_entrada.h"
#include "lists/wpesquisa_nova.h"
#include "movements/frm_mov_viagens_centro_custos.h"
#include "movements/frm_mov_viagens_despesas.h"
#include "controls/selopta.h"
#include "movements/ecras_movements.h"
#include "report/documento_relatorio.h"
#include "report/exporta_pdf_janela.h"
#include "reports/ecra_listagem.h"
#include "reports/ecras_reports.h"
#include "reports/frm_imp_tabela.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/pesquisa_tabelas.h"
#include "shell/apoio_shell.h"
#include "shell/ecras_shell.h"
#include "support/executor_modal_guiado.h"
#include "support/casa_temporaria.h"
#include "support/espera_bloqueio.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"
#include "tables/ecras_tables.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <memory>
#include <vector>

namespace {

constexpr std::chrono::milliseconds Limite{1500};


QString textoDeEspera(const QString &inicio, const QString &tabela)
{
    return inicio + QStringLiteral(": a tabela ") + tabela + QStringLiteral(" está bloqueada pelo utilizador ")
           + TestCluster::get().superuser + QStringLiteral(". Tente novamente.");
}

} // namespace

class TstAberturasLimitadas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void ecraComTabelaRetida_data();
    void ecraComTabelaRetida();
    void listagemComTabelaRetida_data();
    void listagemComTabelaRetida();
    void ecraQueDizOSeu();
    void janelaComTabelaRetida_data();
    void janelaComTabelaRetida();
    void ecraComTabelaSoltaNaEspera();
    void ecraComTabelaLivre();

private:
    // The gate's answer for `form`; `ms` the time it took.
    bool abre(const QString &form, qint64 &ms);
    QString esperaDaLigacao() const
    {
        return apoio::valor(m_bd->connection(), QStringLiteral("SELECT current_setting('lock_timeout')"));
    }

    std::unique_ptr<CasaTemporaria> m_casa;
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegistoEcras> m_registo;
    std::unique_ptr<Acessos> m_acessos;
    AnfitriaoGuarda m_anfitriao;
    AnfitriaoEcras *m_anterior = nullptr;
    std::chrono::milliseconds m_limiteAntes{};
};

void TstAberturasLimitadas::initTestCase()
{
    // The screens keep their settings in a home of their own: tests running beside this one read theirs.
    m_casa = std::make_unique<CasaTemporaria>();
    // Only read: one company database for every case.
    m_bd = apoio_shell::baseDados(QStringLiteral("aberturas"), TestCluster::get().superuser);
    EstadoLogin::actual().SuperUtilizador = true;
    m_bd->exec(QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá')"));
    m_registo = std::make_unique<RegistoEcras>(ecrasDoPrograma());
    RegistaEcrasTables(*m_registo);
    RegistaEcrasMovements(*m_registo);
    RegistaEcrasReports(*m_registo);
    RegistaEcrasBackup(*m_registo);
    RegistaEcrasShell(*m_registo);
    m_acessos = std::make_unique<Acessos>(*m_registo);
    m_anterior = AnfitriaoEcras::instalar(&m_anfitriao);
    m_limiteAntes = Bloqueios::limite();
    Bloqueios::defineLimite(Limite);
}

void TstAberturasLimitadas::cleanupTestCase()
{
    Bloqueios::defineLimite(m_limiteAntes);
    AnfitriaoEcras::instalar(m_anterior);
    m_anfitriao.ecras.clear();
    m_acessos.reset();
    m_registo.reset();
    PesquisaTabelas::partilhado().FechaLigacaoErros();
    m_bd.reset();
    m_casa.reset();
}

// The program's sessions have a statement time limit: a read that waited past it failed unnamed.
void TstAberturasLimitadas::init() { m_bd->exec(QStringLiteral("SET lock_timeout = 0; SET statement_timeout = '4s'")); }

void TstAberturasLimitadas::cleanup() { m_anfitriao.ecras.clear(); }

bool TstAberturasLimitadas::abre(const QString &form, qint64 &ms)
{
    QElapsedTimer relogio;
    relogio.start();
    bool aberto = false;
    try {
        aberto = m_acessos->FormAcessos(form, true, false);
    } catch (const EsperaExcedida &) {
        // A wait cut short, told already: not opened.
    }
    ms = relogio.elapsed();
    return aberto;
}

void TstAberturasLimitadas::ecraComTabelaRetida_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("tabela");
    // Three combo boxes on the shared connection.
    QTest::newRow("histórico") << "frmLogGeral" << "LogGeral";
    // A combo box and the grid.
    QTest::newRow("passageiros") << "frmTabPassageiros" << "TabPassageiros";
    QTest::newRow("agências") << "frmTabAgencias" << "TabAgencias";
    QTest::newRow("utilizadores") << "frmTabUtilizadores" << "TabUtilizadores";
    // The trips' list after the ticket states.
    QTest::newRow("viagens") << "frmMovViagens" << "MovViagens";
    QTest::newRow("estados das viagens") << "frmMovViagens" << "TabEstadosBilhete";
    QTest::newRow("cartões") << "frmMovCartoes" << "MovCartoes";
    QTest::newRow("orçamentos") << "frmMovCentroCustosOrc" << "MovCentroCustosOrc";
    QTest::newRow("parâmetros") << "frmParamGeral" << "ParamGeral";
    QTest::newRow("centros de custo de uma listagem") << "frmImpCC_Viagens" << "TabCentroCustos";
}

void TstAberturasLimitadas::ecraComTabelaRetida()
{
    QFETCH(QString, form);
    QFETCH(QString, tabela);
    const EntradaEcra *e = m_registo->entrada(form);
    QVERIFY(e && e->temFabrica());
    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tabela));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    RecordingPrompter prompter;
    qint64 ms = 0;
    QVERIFY(!abre(form, ms));
    QVERIFY2(ms < 2 * Limite.count(), qPrintable(QString::number(ms)));
    QVERIFY(m_anfitriao.ecras.empty());
    // Told once: no box of the reads cut short before it.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, EsperaExcedida::Titulo);
    QCOMPARE(prompter.calls[0].mensagem,
             textoDeEspera(QStringLiteral("O ecrã «") + e->caption + QStringLiteral("» não abriu"), tabela));
    QVERIFY(titular.solta());
    QCOMPARE(esperaDaLigacao(), QStringLiteral("0"));

    // Free again, it opens.
    prompter.clear();
    QVERIFY(abre(form, ms));
    QCOMPARE(m_anfitriao.ecras.size(), std::size_t(1));
    QCOMPARE(esperaDaLigacao(), QStringLiteral("0"));
}

void TstAberturasLimitadas::listagemComTabelaRetida_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("titulo");
    // Read in parts on workers of their own.
    QTest::newRow("diário de viagens") << "frmImpDiarioViagens" << "MovViagens" << "Diário de Viagens";
    QTest::newRow("diário de viagens, as linhas") << "frmImpDiarioViagens" << "MovViagens_Linhas" << "Diário de Viagens";
    QTest::newRow("relação de viagens") << "frmImpViagens" << "MovViagens" << "Relação de Viagens";
    QTest::newRow("diário de cartões") << "frmImpDiarioCartoes" << "MovCartoes" << "Diário de Cartões";
    QTest::newRow("cartões por centro de custo") << "frmImpCC_Cartoes" << "MovCartoes" << "";
    QTest::newRow("orçamentos") << "frmImpOrcamentos" << "MovCentroCustosOrc" << "Relação de Orçamentos";
    QTest::newRow("tabela de passageiros") << "frmImpTabPassageiros" << "TabPassageiros" << "";
}

void TstAberturasLimitadas::listagemComTabelaRetida()
{
    QFETCH(QString, form);
    QFETCH(QString, tabela);
    QFETCH(QString, titulo);
    m_bd->exec(QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro) VALUES ('X', '2026-02-28', '00001')"));
    const auto apaga = qScopeGuard([this] { m_bd->exec(QStringLiteral("DELETE FROM movviagens")); });
    qint64 ms = 0;
    QVERIFY(abre(form, ms));
    QWidget *w = m_anfitriao.aberto(form);
    QVERIFY(w);
    SaidaListagem saida;
    int escolhas = 0;
    saida.escolhe = [&escolhas](const QString &, QString &) {
        ++escolhas;
        return qint16(0);
    };

    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tabela));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    RecordingPrompter prompter;
    QElapsedTimer relogio;
    relogio.start();
    // A year to list, where the screen asks for one: the database has none of its own yet.
    if (auto *ano = w->findChild<SelOpta *>(QStringLiteral("eselAno")); ano && ano->chave().isEmpty()) {
        ano->setLista(QStringLiteral("2026:2026;"));
        ano->setChave(QStringLiteral("2026"));
    }
    if (auto *l = qobject_cast<EcraListagem *>(w)) {
        l->setSaida(saida);
        l->cmdImprimir_Click();
        QCOMPARE(l->ultimoFim(), FimListagem::Falhou);
    } else {
        auto *t = qobject_cast<frmImpTabela *>(w);
        QVERIFY(t);
        t->setSaida(saida);
        t->cmdImprimir_Click();
        titulo = t->windowTitle();
    }
    ms = relogio.elapsed();
    QVERIFY2(ms < 2 * Limite.count(), qPrintable(QString::number(ms)));
    QCOMPARE(escolhas, 0);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, EsperaExcedida::Titulo);
    QVERIFY2(prompter.calls[0].mensagem.startsWith(QStringLiteral("A listagem «")), qPrintable(prompter.calls[0].mensagem));
    QVERIFY2(prompter.calls[0].mensagem.endsWith(
                 textoDeEspera(QStringLiteral("» não foi impressa"), tabela)),
             qPrintable(prompter.calls[0].mensagem));
    if (!titulo.isEmpty())
        QVERIFY2(prompter.calls[0].mensagem.contains(titulo), qPrintable(prompter.calls[0].mensagem));
    QVERIFY(titular.solta());
    QCOMPARE(esperaDaLigacao(), QStringLiteral("0"));
}

// A screen that bounds a read itself and opens without it (the backups' counts) still opens, its
// own message the only one.
void TstAberturasLimitadas::ecraQueDizOSeu()
{
    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("LOCK TABLE tabagencias IN ACCESS EXCLUSIVE MODE"));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    RecordingPrompter prompter;
    qint64 ms = 0;
    QVERIFY(abre(QStringLiteral("frmSegurancas"), ms));
    QVERIFY2(ms < 2 * Limite.count(), qPrintable(QString::number(ms)));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QVERIFY2(prompter.calls[0].mensagem.startsWith(QStringLiteral("O número de registos da tabela TabAgencias não foi lido")),
             qPrintable(prompter.calls[0].mensagem));
    QVERIFY(titular.solta());
}

void TstAberturasLimitadas::janelaComTabelaRetida_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("inicio");
    QTest::newRow("despesas da viagem") << "despesas" << "MovViagens" << "A janela «Aplicação de Custos na Viagem» não abriu";
    QTest::newRow("centros de custo da viagem")
        << "centros" << "MovViagens_CCustos" << "A janela «Definição de Centro de Custos» não abriu";
    QTest::newRow("pesquisa") << "pesquisa" << "TabPassageiros" << "A pesquisa «Passageiros» não abriu";
    QTest::newRow("documentos") << "documentos" << "MovDocumentos" << "A janela «Documentos» não abriu";
    QTest::newRow("exportação da pré-visualização")
        << "exportacao" << "ParamGeral" << "A janela «Selecione o Destino :» não abriu";
}

// The windows a screen opens over itself, bounded the same way: not shown, the holder named.
void TstAberturasLimitadas::janelaComTabelaRetida()
{
    QFETCH(QString, janela);
    QFETCH(QString, tabela);
    QFETCH(QString, inicio);
    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tabela));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    RecordingPrompter prompter;
    ExecutorModalGuiado executor;
    // A search or a documents' list shown in spite of it would wait for a click: closed, and
    // counted as shown.
    bool mostrada = false;
    QTimer fecho;
    fecho.setInterval(100);
    connect(&fecho, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            mostrada = true;
            d->reject();
        }
    });
    fecho.start();
    QElapsedTimer relogio;
    relogio.start();
    if (janela == u"despesas") {
        QString modo = QStringLiteral("Cartão");
        frmMovViagens_Despesas::Abrir(nullptr, 0, QString(), modo);
        QCOMPARE(modo, QStringLiteral("Cartão"));
    } else if (janela == u"centros") {
        GridView grelha;
        frmMovViagens_CentroCustos::Abrir(QStringLiteral("0000000001"), &grelha);
    } else if (janela == u"exportacao") {
        ReportDocument documento;
        WVSExportPDF::ShowExport(nullptr, documento);
    } else if (janela == u"documentos") {
        frmHistDocBin::ShowDocumentos(QStringLiteral("Passageiro_00001"), QStringLiteral("Documentos"), QString());
    } else {
        PedidoPesquisa p;
        p.especColunas = QStringLiteral("Código,1200/Designação,4000/");
        p.tabelaBase = QStringLiteral("TabPassageiros");
        p.select = QStringLiteral("Select Passageiro,Designacao from TabPassageiros");
        p.campos = {{QStringLiteral("Passageiro"), QStringLiteral("Código")},
                    {QStringLiteral("Designacao"), QStringLiteral("Designação")}};
        p.caption = QStringLiteral("Passageiros");
        QVariantList retorno{QVariant(), QStringLiteral("antes"), QStringLiteral("antes")};
        WPesquisaNOVA::Pesquisa(p, retorno);
        // As a cancel: nothing chosen.
        QCOMPARE(retorno, (QVariantList{QVariant(), QVariant(), QVariant()}));
    }
    const qint64 ms = relogio.elapsed();
    QVERIFY2(ms < 2 * Limite.count(), qPrintable(QString::number(ms)));
    QCOMPARE(executor.mostrados, 0);
    QVERIFY(!mostrada);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].mensagem, textoDeEspera(inicio, tabela));
    QVERIFY(titular.solta());
}

// The holder lets go while the opening waits for it: the screen opens whole, nobody told anything.
void TstAberturasLimitadas::ecraComTabelaSoltaNaEspera()
{
    // Long enough for the holder's thread to see the wait and let go within it on a busy machine.
    Bloqueios::defineLimite(std::chrono::milliseconds(20000));
    const auto repoe = qScopeGuard([] { Bloqueios::defineLimite(Limite); });
    std::promise<QString> tomada;
    std::atomic<bool> esperou{false};
    const QString base = m_bd->name();
    std::thread titular([&] {
        const QString nome = QStringLiteral("titular_fio");
        {
            QSqlDatabase db = TestCluster::get().superuserConnection(nome, base);
            QSqlQuery q(db);
            if (!db.open() || !q.exec(QStringLiteral("BEGIN"))
                || !q.exec(QStringLiteral("LOCK TABLE loggeral IN ACCESS EXCLUSIVE MODE"))) {
                tomada.set_value(q.lastError().text() + db.lastError().text());
            } else {
                tomada.set_value(QString());
                // Let go once the opening waits for it.
                esperou = outraSessaoEspera(db, [] { return false; }, 15000);
                q.exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    });
    const QString erro = tomada.get_future().get();
    RecordingPrompter prompter;
    qint64 ms = 0;
    const bool aberto = erro.isEmpty() && abre(QStringLiteral("frmLogGeral"), ms);
    titular.join();
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    QVERIFY(esperou);
    QVERIFY(aberto);
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(m_anfitriao.ecras.size(), std::size_t(1));
    QCOMPARE(esperaDaLigacao(), QStringLiteral("0"));
}

// Nothing held: the screen opens as before, its connection's lock wait its own again.
void TstAberturasLimitadas::ecraComTabelaLivre()
{
    m_bd->exec(QStringLiteral("SET lock_timeout = '42s'"));
    RecordingPrompter prompter;
    qint64 ms = 0;
    QVERIFY(abre(QStringLiteral("frmLogGeral"), ms));
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(esperaDaLigacao(), QStringLiteral("42s"));
}

ZELVANI_TEST_MAIN(TstAberturasLimitadas)
#include "tst_aberturas_limitadas.moc"
