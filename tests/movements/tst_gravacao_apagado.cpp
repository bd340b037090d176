// A stale screen saves a trip, card or passenger another desk deleted meanwhile, or one the
// administrator's restore of an older copy left out, with a plain login of the program: written
// again where it always was (logged "Adicionou"), or, for a trip whose number the numbering would
// not give again (the trips after it gone too), refused and told in Portuguese, nothing written,
// never as a fault of the login's rights.
#include "apoio_ecra_viagens.h"
#include "apoio_empresa_dois_logins.h"
#include "support/main_teste.h"

#include "movements/cartoes_dados.h"
#include "movements/viagens_ecra_dados.h"
#include "tables/descricao_mestre.h"
#include "tables/mestre_dados.h"
#include "util/registo_alterado.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

using namespace apoio_viagens;

namespace {

// Checks what happens when a record is saved after it was deleted behind the user's back. Saves go
// through the plain login's connection, and removals and most checks through the administrator's.
// `gravacaoObsoleta` uses this enum to choose how to create 22 records, read the last one's
// version, remove it and prepare the late save, which then runs the same way for all three kinds.
// The last test repeats the refused trip through the real screen. Both depend on `init` emptying
// the movement tables, since records are found by numbers counted from 1.
enum class Registo { Viagem, Cartao, Passageiro };

const QString OpcaoCartoes = QStringLiteral("Movimentos de Cartões");
// Title and text joined with "|", so one comparison covers both; the tests build what they caught
// or were shown in the same form.
const QString Apagado = QStringLiteral("ATENÇÃO!|Este registo já não existe: foi eliminado noutro posto de trabalho, "
                                       "ou as tabelas foram repostas de uma cópia, depois de ser mostrado. As "
                                       "alterações não foram gravadas; os registos guardados vão ser mostrados de novo.");

// Process numbers are ten digits padded with zeros: 22 becomes "0000000022".
QString numero(int n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); }

} // namespace

// Lets the enum be stored in a QVariant, as a test data column needs; it has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Registo)

class TstGravacaoApagado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void gravacaoObsoleta_data();
    void gravacaoObsoleta();
    void ecraDizQueAViagemNaoExiste();

private:
    QSqlDatabase admin() const { return EmpresaDoisLogins::admin(); }
    // The login's connection, opened by `init` and closed by `cleanup`. Saves under test must use
    // it and not `admin()`, or they would run with the administrator's rights.
    QSqlDatabase db() const { return Ligacao::geral().bd(); }
    QString contagem(const QString &tabela) const
    {
        // The name goes into the SQL as it is, so a caller may add a condition to it, as the
        // passenger case does.
        return valor(admin(), QStringLiteral("SELECT count(*) FROM %1").arg(tabela));
    }
    // `quantas` trips saved by the login, each as the example, numbered from 1.
    void viagens(int quantas) const;
    // What the administrator does meanwhile: deletes these trips with the program's own delete.
    void eliminaViagens(int de, int ate) const;

    std::unique_ptr<EmpresaDoisLogins> m_empresa;
};

void TstGravacaoApagado::initTestCase()
{
    // CC1 has to exist before any card is saved, as the card case charges its cards to it.
    m_empresa = std::make_unique<EmpresaDoisLogins>(QStringLiteral("gravacao_apagado"), QStringLiteral("ga"),
                                                     QStringLiteral("('CC1', 'Comercial'), ('CC2', 'Produção')"));
    executa(admin(), QStringLiteral("INSERT INTO tabestadosbilhete (estadobilhete, designacao) VALUES ('EM', 'Emitido')"));
}

void TstGravacaoApagado::cleanupTestCase() { m_empresa.reset(); }

void TstGravacaoApagado::init()
{
    // With the trips and cards gone their numbering starts again at 1, which `viagens` and the
    // card case insist on. Passengers aren't emptied here; their case removes its own.
    executa(admin(), QStringLiteral("TRUNCATE movviagens, movviagens_linhas, movviagens_ccustos, movcartoes, loggeral, "
                                    "utilconfig_div"));
    QVERIFY(m_empresa->abreGeral());
    // PostgreSQL skips permission checks for a superuser, so with such a login the test could not
    // show that a late save works with ordinary rights.
    QCOMPARE(valor(db(), QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")),
             QStringLiteral("false"));
}

void TstGravacaoApagado::cleanup()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
}

void TstGravacaoApagado::viagens(int quantas) const
{
    // Each trip must get exactly the next number. qFatal stops the whole run, whereas a failed
    // QVERIFY here would only leave this helper and let the test go on with wrong numbers.
    for (int i = 1; i <= quantas; ++i)
        if (Viagens::GravaViagemCompleta(db(), Opcao, m_empresa->login(), Viagens::NovoRegisto, exemplo()) != numero(i))
            qFatal("trip %d", i);
}

void TstGravacaoApagado::eliminaViagens(int de, int ate) const
{
    for (int i = de; i <= ate; ++i)
        Viagens::EliminaViagem(admin(), Opcao, numero(i), QStringLiteral("Rui Sá"));
}

void TstGravacaoApagado::gravacaoObsoleta_data()
{
    QTest::addColumn<Registo>("registo");
    QTest::addColumn<bool>("restauro"); // the records after it gone too, as a restore of an older copy leaves them
    QTest::addColumn<bool>("reescrito");
    QTest::newRow("trip deleted on another desk") << Registo::Viagem << false << true;
    // The only refused case. With trips 17 to 22 gone the next number is 17, so 22 would not be
    // given again; when only 22 is deleted, 21 is the last and 22 is next in turn.
    QTest::newRow("trip left out of a restored copy") << Registo::Viagem << true << false;
    QTest::newRow("card deleted on another desk") << Registo::Cartao << false << true;
    // Cards and passengers are written again even when the records before them are gone too.
    QTest::newRow("card left out of a restored copy") << Registo::Cartao << true << true;
    QTest::newRow("passenger deleted on another desk") << Registo::Passageiro << false << true;
    QTest::newRow("passenger left out of a restored copy") << Registo::Passageiro << true << true;
}

void TstGravacaoApagado::gravacaoObsoleta()
{
    // Twenty-two records; the screen shows the last as read; the administrator removes it (and,
    // as a restore of a copy with sixteen would, the five before it).
    QFETCH(Registo, registo);
    QFETCH(bool, restauro);
    QFETCH(bool, reescrito);
    // Removing from 17 leaves 16 records; removing only 22 leaves 21. The counts expected below
    // all come from this number.
    const int primeiroRemovido = restauro ? 17 : 22;
    const QString ultimo = numero(22);
    QString tabela, sqlEscrito;
    // Each case only prepares the save. It is run after the switch, once the removal has been
    // confirmed and the log counted.
    std::function<void()> grava;

    switch (registo) {
    case Registo::Viagem: {
        viagens(22);
        ViagemDados d = exemplo();
        // `xmin` is PostgreSQL's id of the transaction that wrote the row version, so it works as
        // a version mark. It has to be read before the deletion, as the screen would have done.
        d.versao = valor(db(), QStringLiteral("SELECT xmin::text FROM movviagens WHERE idprocesso = '%1'").arg(ultimo));
        // The legs carry the record numbers they had when read, so the save arrives as a change to
        // stored legs and not as new ones.
        const QStringList pernas = linhas(db(), QStringLiteral("SELECT numregisto FROM movviagens_linhas "
                                                               "WHERE idprocesso = '%1' ORDER BY data DESC").arg(ultimo));
        QCOMPARE(pernas.size(), 2);
        for (int i = 0; i < 2; ++i)
            d.linhas[i].NumRegisto = pernas.at(i).toInt();
        // "TK22" is the mark of the late save. Each case puts it in a different column, and
        // `sqlEscrito` reads that column back.
        d.cabecalho.NumeroBilhete = QStringLiteral("TK22");
        eliminaViagens(primeiroRemovido, 22);
        tabela = QStringLiteral("movviagens");
        sqlEscrito = QStringLiteral("SELECT numerobilhete FROM movviagens WHERE idprocesso = '%1'").arg(ultimo);
        // The trip is captured by value because it belongs to this case's block, which has ended
        // by the time `grava` runs.
        grava = [this, d] { Viagens::GravaViagemCompleta(db(), Opcao, m_empresa->login(), numero(22), d); };
        break;
    }
    case Registo::Cartao: {
        CartaoRegisto c;
        c.Cartao = QStringLiteral("4000");
        c.CartaoValor = m("10");
        c.CentroCusto = QStringLiteral("CC1");
        // An empty process number asks for a new card, and the call returns the number given.
        for (int i = 1; i <= 22; ++i)
            QCOMPARE(Cartoes::Grava(db(), OpcaoCartoes, QString(), c), numero(i));
        const auto lido = Cartoes::Le(db(), Cartoes::NumRegistoDoProcesso(db(), ultimo));
        QVERIFY(lido);
        // A card is deleted by its internal record number, which differs from the process number
        // and so is looked up for each one before it goes.
        for (int i = primeiroRemovido; i <= 22; ++i)
            Cartoes::Elimina(admin(), OpcaoCartoes, Cartoes::NumRegistoDoProcesso(admin(), numero(i)), numero(i),
                             QStringLiteral("4000"));
        c.Motivo = QStringLiteral("TK22");
        tabela = QStringLiteral("movcartoes");
        sqlEscrito = QStringLiteral("SELECT motivo FROM movcartoes WHERE idprocesso = '%1'").arg(ultimo);
        // The version is copied into the lambda, since `lido` is gone when the save runs.
        grava = [this, c, v = lido->Versao, ultimo] { Cartoes::Grava(db(), OpcaoCartoes, ultimo, c, {}, v); };
        break;
    }
    case Registo::Passageiro: {
        const DescricaoMestre &d = DescricoesMestres::passageiros();
        // Clears only the codes made up of digits, so any other passengers stay; the count below
        // uses the same condition to leave them out.
        executa(admin(), QStringLiteral("DELETE FROM tabpassageiros WHERE passageiro ~ '^[0-9]+$'"));
        for (int i = 1; i <= 22; ++i)
            executa(admin(), QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('%1', 'P%2')")
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(i));
        const QString codigo = QStringLiteral("00022");
        const DadosMestre dados(d);
        const qint64 n =
            valor(db(), QStringLiteral("SELECT numregisto FROM tabpassageiros WHERE passageiro = '00022'")).toLongLong();
        // Taken while passenger 00022 still exists, so the save below carries the version of a row
        // that has since been deleted.
        const QString versao = DadosMestre::versao(*dados.leRegisto(n, codigo));
        const DadosMestre colega(d, QStringLiteral("admin_bd"));
        for (int i = primeiroRemovido; i <= 22; ++i) {
            const QString c = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            colega.elimina(valor(admin(), QStringLiteral("SELECT numregisto FROM tabpassageiros WHERE passageiro = '%1'")
                                              .arg(c))
                               .toLongLong(),
                           c, c);
        }
        // `contagem` puts this after FROM, so the condition is counted along with the table.
        tabela = QStringLiteral("tabpassageiros WHERE passageiro ~ '^[0-9]+$'");
        sqlEscrito = QStringLiteral("SELECT morada FROM tabpassageiros WHERE passageiro = '00022'");
        grava = [&d, codigo, versao] {
            DadosMestre(d).grava(false, codigo,
                                 {{QStringLiteral("Designacao"), QStringLiteral("P22")},
                                  {QStringLiteral("Morada"), QStringLiteral("TK22")}},
                                 codigo, {}, nullptr, versao);
        };
        break;
    }
    }
    const QString restantes = QString::number(primeiroRemovido - 1);
    // Makes sure the removal took place; otherwise the save would be an ordinary change and prove
    // nothing.
    QCOMPARE(contagem(tabela), restantes);
    // Counted after the deletions, which write log entries of their own, so any later difference
    // comes from the save.
    const QString log = contagem(QStringLiteral("loggeral"));

    QString texto;
    try {
        grava();
    } catch (const RegistoApagado &e) {
        texto = RegistoAlterado::Titulo + u'|' + e.info().description;
    } catch (const RuntimeError &e) {
        // This text comes without the title, so it can't match `Apagado`: some other failure, such
        // as one about rights, isn't taken for the expected refusal.
        texto = e.info().description;
    }
    if (reescrito) {
        // Written again under its number, as new.
        QCOMPARE(texto, QString());
        QCOMPARE(valor(admin(), sqlEscrito), QStringLiteral("TK22"));
        // One more than was left: 21 + 1 = 22 after a single deletion, 16 + 1 = 17 after the
        // restore.
        QCOMPARE(contagem(tabela), QString::number(primeiroRemovido));
        // Looks at the first entry after the last "Eliminou", so the "Adicionou" entries from
        // creating the 22 records can't satisfy the check.
        QCOMPARE(valor(admin(), QStringLiteral("SELECT accao FROM loggeral WHERE numregisto > (SELECT max(numregisto) "
                                               "FROM loggeral WHERE accao = 'Eliminou') ORDER BY numregisto LIMIT 1")),
                 QStringLiteral("Adicionou"));
    } else {
        // Told, in the program's words; nothing written, not even a log entry.
        QCOMPARE(texto, Apagado);
        QCOMPARE(contagem(tabela), restantes);
        // The legs and cost centres are checked too, because a refusal that came after they were
        // written would leave rows without a trip.
        QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(ultimo)),
                 QStringLiteral("0"));
        QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_ccustos WHERE idprocesso = '%1'").arg(ultimo)),
                 QStringLiteral("0"));
        QCOMPARE(contagem(QStringLiteral("loggeral")), log);
        // The next new trip takes the number after the copy's last, as before.
        QCOMPARE(Viagens::GravaViagemCompleta(db(), Opcao, m_empresa->login(), Viagens::NovoRegisto, exemplo()),
                 numero(primeiroRemovido));
    }
}

void TstGravacaoApagado::ecraDizQueAViagemNaoExiste()
{
    // Pedro shows trip 3 and types a ticket; the administrator's restore of an older copy (one
    // trip) takes trips 2 and 3 away; Gravar tells the trip is gone and lists what is stored.
    using namespace apoio_ecra_viagens;
    viagens(3);
    executa(admin(), QStringLiteral("INSERT INTO utilconfig_div (utilizador, nomeform, chave, conteudo, tipoconteudo) "
                                    "VALUES ('%1', 'frmMovViagens', 'Estado_EM', '1', 'String')")
                         .arg(m_empresa->login()));
    RecordingPrompter prompter;
    auto duplo = std::make_unique<DialogosDuplo>();
    auto e = std::make_unique<frmMovViagens>(std::move(duplo));
    e->Carrega();
    const auto &u = e->ui();
    QCOMPARE(u.lvwTabela->linhas(), 3);
    // Tries each row until trip 3 is shown, so the test doesn't depend on the order of the list.
    // The comparison after the loop fails if no row showed it.
    for (int n = 1; n <= 3 && u.lblIdProcesso->text() != numero(3); ++n) {
        u.lvwTabela->seleccionaLinha(n);
        e->MostraViagemSeleccionada();
    }
    QCOMPARE(u.lblIdProcesso->text(), numero(3));
    // Only typed on the screen, so it is still unsaved when the trip disappears.
    u.txtNumeroBilhete->setText(QStringLiteral("TK3"));
    // With trip 1 alone left the next number is 2, so trip 3 can't be written again under its own
    // number. Had only trip 3 gone, the save would have put it back.
    eliminaViagens(2, 3);
    const QString log = contagem(QStringLiteral("loggeral"));

    e->cmdGravar_Click();
    // A single notice is expected: no question before it and no second error after it.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls.first().titulo + u'|' + prompter.calls.first().mensagem, Apagado);
    QCOMPARE(contagem(QStringLiteral("movviagens")), QStringLiteral("1"));
    QCOMPARE(contagem(QStringLiteral("loggeral")), log);
    // The screen has read the database again: the list drops from three trips to one, and the form
    // shows trip 1 instead of the lost trip with its typed ticket.
    QCOMPARE(u.lvwTabela->linhas(), 1);
    QCOMPARE(u.lblIdProcesso->text(), numero(1));
}

// As the Q_OBJECT class is declared in this .cpp, its .moc is included after it.
ZELVANI_TEST_MAIN(TstGravacaoApagado)
#include "tst_gravacao_apagado.moc"
