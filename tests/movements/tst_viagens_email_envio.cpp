// The e-mail buttons of the trip screen on a seeded office: the address handed to the opener,
// the log row of each message opened, the refusals, a refused opening and a failed read.
#include "apoio_ecra_viagens.h"
#include "support/main_teste.h"

#include "movements/frm_mov_viagens.h"
#include "support/recording_opener.h"

#include <QCheckBox>
#include <QPushButton>

using namespace apoio_ecra_viagens;

// Each test starts on a fresh database from init(), opens the real screen through abre() and
// clicks one e-mail button. The outcome is then read from three places: the addresses kept by
// RecordingOpener, the messages kept by RecordingPrompter, and the "Enviou" rows that registos()
// reads back from loggeral. The recorders are created before the screen in every test, and the
// table-driven test clears the prompter just before the click so that only the button's own
// messages count.
class TstViagensEmailEnvio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void enderecoExacto();
    void botoes_data();
    void botoes();
    void leituraFalhada();

private:
    // Usable only between init() and cleanup(), while m_bd holds a database.
    QSqlDatabase db() const { return m_bd->connection(); }
    // The program's screen (its real e-mail senders) showing trip 0000000001.
    std::unique_ptr<frmMovViagens> abre()
    {
        auto e = std::make_unique<frmMovViagens>();
        e->Carrega();
        GridView *g = e->ui().lvwTabela;
        // Rows count from 1. Each is selected and shown until the label carries the wanted number,
        // so the tests do not depend on the grid's order; if the trip is already shown, the loop
        // does not run.
        for (int n = 1; n <= g->linhas() && e->ui().lblIdProcesso->text() != u"0000000001"; ++n) {
            g->seleccionaLinha(n);
            e->MostraViagemSeleccionada();
        }
        // QVERIFY cannot be used here because it returns without a value, so a missing trip ends
        // the whole program.
        if (e->ui().lblIdProcesso->text() != u"0000000001")
            qFatal("trip not shown");
        return e;
    }
    QStringList registos() const
    {
        // The LIKE keeps other activity out of the comparison. Columns come joined by "|", so an
        // expected row ends in a bar when detalhe is empty.
        return linhas(db(), QStringLiteral("SELECT opcao, accao, descricao, detalhe FROM loggeral "
                                           "WHERE accao LIKE 'Enviou%' ORDER BY numregisto"));
    }
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

void TstViagensEmailEnvio::init()
{
    // Set before any screen exists: the stored 1980-05-17 is expected in the message as
    // 17-05-1980.
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_bd = baseDados(QStringLiteral("viagens_email"));
    semeia(db());
    filtro(db(), {"EMI"});
    // The values are chosen for the checks: the blank second signature line must vanish from the
    // message, the "&" in the third must be encoded, and the agency code and comhotel = 1 let
    // those two buttons get past their refusals.
    executa(db(), QStringLiteral(
        "UPDATE tabpassageiros SET email = 'rui@empresa.pt', bi = '123', datanascimento = '1980-05-17' "
        "WHERE passageiro = '00001'; "
        "UPDATE tabseguradoras SET email = 'apolices@segura.pt'; "
        "INSERT INTO tabagencias (agencia, designacao, email) VALUES ('00001', 'Norte', 'norte@agencia.pt'); "
        "UPDATE tabhoteis SET hotelgrupo = 0, email = 'sol@hotel.pt'; "
        "UPDATE movviagens SET agencia = '00001', comhotel = 1 WHERE idprocesso = '0000000001'; "
        "INSERT INTO tabutilizadores (utilizador, email_linha1, email_linha2, email_linha3) "
        "VALUES ('ana', 'Ana Reis', '  ', 'Gabinete & Cia')"));
}

void TstViagensEmailEnvio::cleanup()
{
    // Reverse order of init(): the database goes while the regional settings are still in place.
    m_bd.reset();
    m_regionais.reset();
}

void TstViagensEmailEnvio::enderecoExacto()
{
    RecordingPrompter prompter;
    RecordingOpener opener;
    auto e = abre();
    e->ui().cmdSendMail_Seguradora->click();
    // Checked first, since a failure returns before calls[0] is read.
    QCOMPARE(opener.calls.size(), 1);
    // Compared as encoded bytes, because a bare "&" would start a new mailto field: it must be
    // %26, line ends %0D%0A, and "á" its UTF-8 pair %C3%A1.
    QCOMPARE(opener.calls[0].endereco.toEncoded(),
             QByteArray("mailto:apolices@segura.pt?subject=Seguro%20de%20Viagem%20%28Rui%20S%C3%A1%29&body="
                        "De%20acordo%20com%20o%20ponto%208%20da%20Instru%C3%A7%C3%A3o%20de%20Servi%C3%A7o%2002%2F2009%2C%20"
                        "informo%20o%20seguinte%20itiner%C3%A1rio%20%3A%0D%0A%0D%0ARui%20S%C3%A1%0D%0A%0D%0A"
                        "Data%20Nascimento%3A%2017-05-1980%0D%0A%0D%0ACart%C3%A3o%20de%20Cidad%C3%A3o%3A%20123%0D%0A%0D%0A"
                        "Percurso%3A%0D%0A%0D%0APorto%2FLisboa%2C%20dia%2030-03-2024%2C%20pelas%2008%3A15%0D%0A"
                        "Lisboa%2FPorto%2C%20dia%2002-04-2024%2C%20pelas%2018%3A00%0D%0A%0D%0A"
                        "Sem%20outro%20assunto%20de%20momento%2C%0D%0A%0D%0A%0D%0AAna%20Reis%0D%0AGabinete%20%26%20Cia%0D%0A"));
    QCOMPARE(opener.calls[0].dono.data(), e.get());
    QCOMPARE(prompter.calls.size(), 0);
    QCOMPARE(registos(), QStringList({"Movimentos de Viagens|Enviou Email Seguradora|"
                                      "Processo: 0000000001  Email: apolices@segura.pt|"}));
}

void TstViagensEmailEnvio::botoes_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("preparacao");
    // What the opener answers: false plays a desktop that refuses the message.
    QTest::addColumn<bool>("abre");
    QTest::addColumn<QStringList>("abertos");
    // Empty means that no message at all may appear.
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QStringList>("registos");

    const QString p = QStringLiteral("Movimentos de Viagens|");
    QTest::newRow("agency") << "cmdSendMail_Agencia" << "" << true << QStringList{"norte@agencia.pt"} << ""
                            << QStringList{p + "Enviou Email Agência|Processo: 0000000001  Email: norte@agencia.pt|"};
    QTest::newRow("hotel") << "cmdSendMail_Hotel" << "" << true << QStringList{"sol@hotel.pt"} << ""
                           << QStringList{p + "Enviou Email Hotel|Processo: 0000000001  Email: sol@hotel.pt|"};
    QTest::newRow("passenger") << "cmdSendMail_Passageiro" << "" << true << QStringList{"rui@empresa.pt"} << ""
                               << QStringList{p + "Enviou Email Passageiro|Processo: 0000000001  Email: rui@empresa.pt|"};
    // The copy has no number yet, so the log row carries NOVO REGISTO in its place.
    QTest::newRow("passenger costs, unsaved copy")
        << "cmdSendMail_PassageiroCustos" << "duplica" << true << QStringList{"rui@empresa.pt"} << ""
        << QStringList{p + "Enviou Email Passageiro-Custos|Processo: NOVO REGISTO  Email: rui@empresa.pt|"};
    // The database still holds agency 00001, so the refusal shows that the button goes by the
    // field on screen.
    QTest::newRow("agency refused: blank code as edited") << "cmdSendMail_Agencia" << "semAgencia" << true
                                                          << QStringList{} << "Sem Agência definida!" << QStringList{};
    QTest::newRow("hotel refused: lodging untick as edited") << "cmdSendMail_Hotel" << "semAlojamento" << true
                                                             << QStringList{} << "Viagem sem Alojamento definido!"
                                                             << QStringList{};
    // The address is still expected in abertos, since the opener was asked; only the log row must
    // be absent.
    QTest::newRow("the desktop takes no message: said, not logged")
        << "cmdSendMail_Passageiro" << "" << false << QStringList{"rui@empresa.pt"}
        << "Não foi possível abrir a mensagem no programa de email." << QStringList{};
    QTest::newRow("no trip shown: nothing") << "cmdSendMail_Passageiro" << "limpa" << true << QStringList{} << ""
                                            << QStringList{};
}

void TstViagensEmailEnvio::botoes()
{
    QFETCH(QString, botao);
    QFETCH(QString, preparacao);
    QFETCH(bool, abre);
    QFETCH(QStringList, abertos);
    QFETCH(QString, mensagem);
    QFETCH(QStringList, registos);

    RecordingPrompter prompter;
    RecordingOpener opener;
    opener.resposta = abre;
    // The fetched bool abre hides the method of that name, hence this->; the same goes for
    // registos below.
    auto e = this->abre();
    if (preparacao == u"duplica")
        e->cmdDesmultiplicar_Click();
    else if (preparacao == u"semAgencia")
        e->ui().txtAgencia->setText(QString());
    else if (preparacao == u"semAlojamento")
        e->ui().chkComHotel->setChecked(false);
    else if (preparacao == u"limpa")
        e->LimpaCampos();
    // Drops whatever opening or preparing the screen may have raised.
    prompter.clear();

    e->findChild<QPushButton *>(botao)->click();
    QStringList obtidos;
    // For a mailto address, path() is the recipient alone, without subject and body.
    for (const RecordingOpener::Chamada &c : opener.calls)
        obtidos << c.endereco.path();
    QCOMPARE(obtidos, abertos);
    QStringList mostradas;
    for (const PromptCall &c : prompter.calls)
        mostradas << c.operation + u'|' + c.titulo + u'|' + c.mensagem;
    // The title is expected empty, which gives two bars in a row: "alertInfo||Sem Agência
    // definida!".
    QCOMPARE(mostradas, mensagem.isEmpty() ? QStringList() : QStringList{"alertInfo||" + mensagem});
    QCOMPARE(this->registos(), registos);
}

void TstViagensEmailEnvio::leituraFalhada()
{
    // With the table gone under its usual name, the insurer's read fails at the click. It need not
    // be renamed back, as the next test gets its own database.
    executa(db(), QStringLiteral("ALTER TABLE tabseguradoras RENAME TO tabseguradoras_fora"));
    RecordingPrompter prompter;
    RecordingOpener opener;
    auto e = abre();
    prompter.clear();
    e->ui().cmdSendMail_Seguradora->click();
    QCOMPARE(opener.calls.size(), 0);
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Movimentos de Viagens"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("cmdSendMail_Seguradora_Click"));
    // Only the table's name is looked for, leaving the rest of the error text free.
    QVERIFY(prompter.calls[0].errorDescription.contains(QStringLiteral("tabseguradoras")));
    QCOMPARE(registos(), QStringList());
}

ZELVANI_TEST_MAIN(TstViagensEmailEnvio)
#include "tst_viagens_email_envio.moc"
