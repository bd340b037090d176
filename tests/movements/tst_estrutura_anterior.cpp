// A company whose structure is not this program's (the last release's, or this version's under
// another digest) is brought up to date at the next login of the server's administrator, and a
// program login then saves a new trip in it; before that, a program login is told to wait for
// the administrator, and a company a newer program upgraded is refused to everyone.
#include "apoio_empresa_dois_logins.h"
#include "support/estrutura_anterior.h"
#include "support/main_teste.h"

#include "app/acessos_chaves.h"
#include "app/adatabase.h"
#include "app/procedimento_login.h"
#include "services/mervo.h"
#include "support/recording_prompter.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace apoio_viagens;

namespace {

// The login window as the procedure sees it, no more than these tests need.
class VistaTeste final : public VistaLogin {
public:
    QString textos[3];
    QString tipoEscolhido = QStringLiteral("SQL");
    void setCaption(const QString &) override {}
    void setListaTipos(const QString &) override {}
    void setTipo(const QString &chave) override { tipoEscolhido = chave; }
    QString tipo() const override { return tipoEscolhido; }
    QString texto(Caixa c) const override { return textos[int(c)]; }
    void setTexto(Caixa c, const QString &t) override { textos[int(c)] = t; }
    bool caixaActiva(Caixa) const override { return true; }
    void setCaixaActiva(Caixa, bool) override {}
    void foco(Caixa) override {}
    bool activa() const override { return true; }
    void setActiva(bool) override {}
    void mostra() override {}
    void repinta() override {}
    void descarrega() override {}
};

// One confirmation of the login window; true when the main window was shown.
bool entra(const QString &base, const QString &servidor, const QString &login, const QString &senha)
{
    QTemporaryDir pasta;
    QSettings settings(pasta.filePath(QStringLiteral("Zelvani.ini")), QSettings::IniFormat);
    VistaTeste vista;
    int menus = 0;
    GanchosLogin g;
    g.mostraMenu = [&menus] { ++menus; };
    g.terminar = [](int) {};
    ProcedimentoLogin proc(vista, std::move(g), base, &settings);
    EstadoLogin::actual().BaseDadosActual = base;
    vista.textos[int(VistaLogin::Caixa::Servidor)] = servidor;
    vista.textos[int(VistaLogin::Caixa::Login)] = login;
    vista.textos[int(VistaLogin::Caixa::Password)] = senha;
    proc.cmdOK_Click();
    return menus == 1;
}

QString socket() { return QStringLiteral("%1:%2").arg(TestCluster::get().socketDir).arg(TestCluster::get().port); }
QString tcp() { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }

void saiGeral()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
}

} // namespace

class TstEstruturaAnterior : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void actualizadaNaEntrada_data();
    void actualizadaNaEntrada();
    void programaMaisAntigoRecusado_data();
    void programaMaisAntigoRecusado();

private:
    QSqlDatabase admin() const { return EmpresaDoisLogins::admin(); }
    QString carimbo() const { return valor(admin(), QStringLiteral("SELECT versao || '|' || coalesce(to_jsonb(a) ->> "
                                                                   "'resumoestrutura', '<nenhum>') FROM actualiza a")); }
    QString emDia() const { return ADataBase::VersaoPrograma() + u'|' + ADataBase::ResumoEstrutura(); }
    // The bodies of the program's functions a new trip's save runs, as the pass makes them.
    QString corpos() const
    {
        return valor(admin(), QStringLiteral("SELECT string_agg(p.oid::regprocedure::text || md5(p.prosrc), ',' "
                                             "ORDER BY p.oid::regprocedure::text) FROM pg_proc p "
                                             "WHERE p.pronamespace = 'public'::regnamespace AND p.proname LIKE 'zelvani%'"));
    }

    std::unique_ptr<EmpresaDoisLogins> m_empresa;
    QString m_corpos;
};

void TstEstruturaAnterior::initTestCase()
{
    m_empresa = std::make_unique<EmpresaDoisLogins>(QStringLiteral("estrutura_anterior"), QStringLiteral("ea"),
                                                     QStringLiteral("('CC1', 'Comercial'), ('CC2', 'Produção')"));
    executa(admin(), QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('%1', '%2', 1)")
                         .arg(m_empresa->login(), ChaveAplicacao));
    QCOMPARE(carimbo(), emDia());
    m_corpos = corpos();
}

void TstEstruturaAnterior::cleanupTestCase() { m_empresa.reset(); }

void TstEstruturaAnterior::cleanup()
{
    saiGeral();
    EstadoLogin::actual().UtilizadorActual = m_empresa->login();
    EstadoLogin::actual().SuperUtilizador = false;
}

void TstEstruturaAnterior::actualizadaNaEntrada_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("versão anterior") << "anterior";
    QTest::newRow("outro resumo, um corpo mudado") << "corpo";
}

void TstEstruturaAnterior::actualizadaNaEntrada()
{
    QFETCH(QString, caso);
    QString erro;
    if (caso == u"anterior") {
        QVERIFY2(apoio::estruturaAnterior(admin(), &erro), qPrintable(erro));
        QCOMPARE(carimbo(), QStringLiteral("000000010011|<nenhum>"));
    } else {
        // As a build whose SQL differed by this body would have left it.
        executa(admin(), QStringLiteral("CREATE OR REPLACE FUNCTION public.zelvani_chave_provisoria() RETURNS text "
                                        "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'mudada'; END $$"));
        executa(admin(), QStringLiteral("UPDATE actualiza SET resumoestrutura = md5('outra')"));
    }
    QVERIFY(corpos() != m_corpos);
    const QString antes = carimbo();

    // A program login waits for the administrator: told so, nothing changed.
    {
        RecordingPrompter prompter;
        QVERIFY(!entra(m_empresa->nome(), tcp(), m_empresa->login(), EmpresaDoisLogins::Senha));
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("NOVA VERSÃO DO APLICATIVO"));
        QVERIFY(prompter.calls[0].mensagem.endsWith(ADataBase::TextoEstruturaSoAdministrador()));
        QCOMPARE(carimbo(), antes);
    }
    // The administrator is asked, and the pass makes this program's structure.
    {
        RecordingPrompter prompter;
        prompter.answers = {1};
        QVERIFY(entra(m_empresa->nome(), socket(), TestCluster::get().superuser, QString()));
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertYesNo")});
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("NOVA VERSÃO DO APLICATIVO"));
        saiGeral();
    }
    QCOMPARE(carimbo(), emDia());
    QCOMPARE(corpos(), m_corpos);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname IN ('zelvani_escreve_prevista', "
                                           "'zelvani_regista_numerada')")),
             QStringLiteral("0"));

    // The program login enters with no question and saves a new trip.
    RecordingPrompter prompter;
    QVERIFY(entra(m_empresa->nome(), tcp(), m_empresa->login(), EmpresaDoisLogins::Senha));
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));
    const QString p = Viagens::GravaViagemCompleta(Ligacao::geral().bd(), Opcao, m_empresa->login(),
                                                   Viagens::NovoRegisto, exemplo());
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("2"));
    QVERIFY(prompter.calls.isEmpty());
}

void TstEstruturaAnterior::programaMaisAntigoRecusado_data()
{
    QTest::addColumn<bool>("administrador");
    QTest::newRow("login do programa") << false;
    QTest::newRow("administrador do servidor") << true;
}

// A company a newer program upgraded, even with this program's digest, is left as it is.
void TstEstruturaAnterior::programaMaisAntigoRecusado()
{
    QFETCH(bool, administrador);
    executa(admin(), QStringLiteral("UPDATE actualiza SET versao = '999900000000'"));
    const QString antes = carimbo();
    RecordingPrompter prompter;
    QVERIFY(!(administrador ? entra(m_empresa->nome(), socket(), TestCluster::get().superuser, QString())
                            : entra(m_empresa->nome(), tcp(), m_empresa->login(), EmpresaDoisLogins::Senha)));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("A versão deste aplicativo encontra-se desactualizada!\r\n\r\n"
                                                        "Favor de atualizar com a nova versão ou consulte o supervisor."));
    QCOMPARE(carimbo(), antes);
    executa(admin(), QStringLiteral("UPDATE actualiza SET versao = '%1'").arg(ADataBase::VersaoPrograma()));
}

ZELVANI_TEST_MAIN(TstEstruturaAnterior)
#include "tst_estrutura_anterior.moc"
