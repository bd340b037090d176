// Two workstations editing the same trip, card or budget row: the screen in this process and
// one in a child process, each on its own connection and login. A save over a record another
// workstation changed after it was shown writes nothing, says so and shows the stored record;
// a workstation's second save after its own, a save after the record was shown again and a
// save of a record deleted meanwhile go through. Also: a save waiting for another's commit,
// legs and centre rows changed by the store's own writers, the budget trigger's recompute and
// the spread of an annual percentage.
#include "apoio_postos.h"
#include "util/locale_numerico.h"

#include "movements/cartoes_dados.h"
#include "movements/orcamentos_dados.h"
#include "util/registo_alterado.h"
#include "movements/viagens_ecra_dados.h"

#include <QApplication>

#include <atomic>

using namespace apoio_postos;

namespace {

const QString Aviso = QStringLiteral("ATENÇÃO!|Este registo foi alterado noutro posto de trabalho depois de ser "
                                     "mostrado. As alterações não foram gravadas; o registo guardado vai ser mostrado "
                                     "de novo.");
const QString ViagemUm = QStringLiteral("0000000001");
// Trip 1's leg of 30 March, the first the screen lists.
const QString PernaUm = QStringLiteral("lvwViagens:1:ItinerarioDestino");
const QString SqlPernaUm =
    QStringLiteral("SELECT itinerariodestino FROM movviagens_linhas WHERE idprocesso = '0000000001' AND data = '2024-03-30'");
const QString SqlBilhete = QStringLiteral("SELECT numerobilhete FROM movviagens WHERE idprocesso = '0000000001'");
const QString SqlValorCartao = QStringLiteral("SELECT trim_scale(cartaovalor) FROM movcartoes WHERE idprocesso = '0000000001'");
const QString SqlMotivoCartao = QStringLiteral("SELECT motivo FROM movcartoes WHERE idprocesso = '0000000001'");
const QString Marco = QStringLiteral("centrocusto = 'CC1' AND ano = '2024' AND mes = '03'");
const QString Abril = QStringLiteral("centrocusto = 'CC1' AND ano = '2024' AND mes = '04'");

} // namespace

Q_DECLARE_METATYPE(apoio_postos::Ecra)

class TstEdicaoConcorrente : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void duasEdicoes_data();
    void duasEdicoes();
    void eliminadoNoutroPosto_data();
    void eliminadoNoutroPosto();
    void esperaPelaGravacaoDoOutro_data();
    void esperaPelaGravacaoDoOutro();
    void pernasECentrosDoArmazem_data();
    void pernasECentrosDoArmazem();
    void orcamentoRecalculadoEEspalhado();
    void segundaGravacaoAposFalhaDepoisDaConfirmacao();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    qint64 numero(const QString &sql) const { return valor(db(), sql).toLongLong(); }
    QString registosDe(const QString &login) const
    {
        return valor(db(), QStringLiteral("SELECT count(*) FROM loggeral WHERE utilizador = '%1'").arg(login));
    }
    // A connection of another workstation, in this thread.
    QSqlDatabase outraLigacao() const
    {
        if (QSqlDatabase::contains(QStringLiteral("outro")))
            return QSqlDatabase::database(QStringLiteral("outro"));
        QSqlDatabase o = TestCluster::get().superuserConnection(QStringLiteral("outro"), m_bd->name());
        if (!o.open())
            qFatal("%s", qPrintable(o.lastError().text()));
        return o;
    }
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

void TstEdicaoConcorrente::init()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_bd = baseDados(QStringLiteral("edicao_conc"));
    semeia(db());
    executa(db(), QStringLiteral("INSERT INTO tabitinerarios (itinerario, designacao) VALUES ('FAO', 'Faro')"));
    for (const QString &login : {QStringLiteral("ana"), PostoFilho::Login})
        executa(db(), QStringLiteral("INSERT INTO utilconfig_div (utilizador, nomeform, chave, conteudo, tipoconteudo) "
                                     "VALUES ('%1', 'frmMovViagens', 'Estado_EMI', '1', 'String')")
                          .arg(login));
    executa(db(), QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, motivo, cartaovalor, centrocusto, "
                                 "facturado, concluido) VALUES ('0000000001', 'A-1', 'Primeiro', 150, 'CC1', 0, 0), "
                                 "('0000000002', 'B-2', 'Segundo', 1500.5, 'CC2', 0, 0)"));
}

void TstEdicaoConcorrente::cleanup()
{
    if (QSqlDatabase::contains(QStringLiteral("outro"))) {
        QSqlDatabase::database(QStringLiteral("outro"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("outro"));
    }
    m_bd.reset();
    m_regionais.reset();
}

void TstEdicaoConcorrente::duasEdicoes_data()
{
    QTest::addColumn<Ecra>("ecra");
    QTest::addColumn<QString>("sqlNumero");
    QTest::addColumn<bool>("primeiroAqui"); // this process's workstation saves first
    // The first to save changes one field twice; the other, still showing the record as it was,
    // another field.
    QTest::addColumn<QString>("campo1");
    QTest::addColumn<QStringList>("valores1");
    QTest::addColumn<QString>("sql1");
    QTest::addColumn<QString>("campo2");
    QTest::addColumn<QString>("valor2");
    QTest::addColumn<QString>("sql2");
    QTest::addColumn<QString>("original2");

    const QString viagem = QStringLiteral("SELECT numregisto FROM movviagens WHERE idprocesso = '0000000001'");
    const QString cartao = QStringLiteral("SELECT numregisto FROM movcartoes WHERE idprocesso = '0000000001'");
    const QString orcamento = QStringLiteral("SELECT numregisto FROM movcentrocustosorc WHERE ") + Marco;
    for (const bool aqui : {true, false}) {
        const char *ordem = aqui ? "this one first" : "the other first";
        QTest::addRow("trip, %s", ordem) << Ecra::Viagens << viagem << aqui << PernaUm << QStringList{"OPO", "FAO"}
                                         << SqlPernaUm << "txtNumeroBilhete" << "TK9" << SqlBilhete << "TK1";
        QTest::addRow("card, %s", ordem) << Ecra::Cartoes << cartao << aqui << "evalCartaoValor"
                                         << QStringList{"250", "275.5"} << SqlValorCartao << "txtMotivo" << "Outro"
                                         << SqlMotivoCartao << "Primeiro";
        QTest::addRow("budget row, %s", ordem)
            << Ecra::Orcamentos << orcamento << aqui << "evalOrcamento" << QStringList{"1500", "1750"}
            << QStringLiteral("SELECT trim_scale(orcamento) FROM movcentrocustosorc WHERE ") + Marco << "txtObservacoes"
            << "Revisto" << QStringLiteral("SELECT COALESCE(observacoes, '') FROM movcentrocustosorc WHERE ") + Marco
            << "";
    }
}

void TstEdicaoConcorrente::duasEdicoes()
{
    QFETCH(Ecra, ecra);
    QFETCH(QString, sqlNumero);
    QFETCH(bool, primeiroAqui);
    QFETCH(QString, campo1);
    QFETCH(QStringList, valores1);
    QFETCH(QString, sql1);
    QFETCH(QString, campo2);
    QFETCH(QString, valor2);
    QFETCH(QString, sql2);
    QFETCH(QString, original2);
    const qint64 n = numero(sqlNumero);

    PostoLocal aqui;
    PostoRemoto outro(m_bd->name());
    Posto &primeiro = primeiroAqui ? static_cast<Posto &>(aqui) : outro;
    Posto &segundo = primeiroAqui ? static_cast<Posto &>(outro) : aqui;
    const QString loginSegundo = primeiroAqui ? PostoFilho::Login : QStringLiteral("ana");
    for (Posto *p : {&primeiro, &segundo}) {
        p->abre(ecra);
        p->mostra(n);
    }

    // The record as shown, and then as this workstation saved it itself.
    for (const QString &v : valores1) {
        primeiro.altera(campo1, v);
        QCOMPARE(primeiro.grava(), QStringList());
        QCOMPARE(valor(db(), sql1), v);
    }

    // The other still shows the record as it was: nothing of its save is written, not even a
    // log entry, and it shows the record as stored.
    const QString registos = registosDe(loginSegundo);
    segundo.altera(campo2, valor2);
    QCOMPARE(segundo.grava(), QStringList{Aviso});
    QCOMPARE(valor(db(), sql1), valores1.last());
    QCOMPARE(valor(db(), sql2), original2);
    QCOMPARE(registosDe(loginSegundo), registos);
    QCOMPARE(segundo.le(campo1), valores1.last());
    QCOMPARE(segundo.le(campo2), original2);

    // Shown again, the same change goes through, over the other's.
    segundo.altera(campo2, valor2);
    QCOMPARE(segundo.grava(), QStringList());
    QCOMPARE(valor(db(), sql1), valores1.last());
    QCOMPARE(valor(db(), sql2), valor2);
}

void TstEdicaoConcorrente::eliminadoNoutroPosto_data()
{
    QTest::addColumn<Ecra>("ecra");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("sql");
    QTest::newRow("trip") << Ecra::Viagens << "txtNumeroBilhete" << SqlBilhete;
    QTest::newRow("card") << Ecra::Cartoes << "txtMotivo" << SqlMotivoCartao;
    QTest::newRow("budget row") << Ecra::Orcamentos << "txtObservacoes"
                                << QStringLiteral("SELECT observacoes FROM movcentrocustosorc WHERE ") + Marco;
}

void TstEdicaoConcorrente::eliminadoNoutroPosto()
{
    // Both show the record; a third workstation deletes it. The first save writes it again, as
    // it always did; the other workstation's then finds a record it never saw.
    QFETCH(Ecra, ecra);
    QFETCH(QString, campo);
    QFETCH(QString, sql);
    const QString tabela = ecra == Ecra::Viagens ? QStringLiteral("movviagens")
                           : ecra == Ecra::Cartoes ? QStringLiteral("movcartoes")
                                                   : QStringLiteral("movcentrocustosorc");
    const QString condicao = ecra == Ecra::Orcamentos ? Marco : QStringLiteral("idprocesso = '0000000001'");
    const qint64 n = numero(QStringLiteral("SELECT numregisto FROM %1 WHERE %2").arg(tabela, condicao));
    PostoLocal aqui;
    PostoRemoto outro(m_bd->name());
    for (Posto *p : {static_cast<Posto *>(&aqui), static_cast<Posto *>(&outro)}) {
        p->abre(ecra);
        p->mostra(n);
    }
    {
        const QSqlDatabase o = outraLigacao();
        switch (ecra) {
        case Ecra::Viagens: Viagens::EliminaViagem(o, Opcao, ViagemUm, QStringLiteral("Rui Sá")); break;
        case Ecra::Cartoes: Cartoes::Elimina(o, Opcao, n, ViagemUm, QStringLiteral("A-1")); break;
        case Ecra::Orcamentos: QVERIFY(Orcamentos::Elimina(o, Opcao, n, QStringLiteral("CC1"), QStringLiteral("2024"),
                                                               QStringLiteral("03"), QStringLiteral("CC1"))); break;
        }
    }
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(tabela, condicao)), QStringLiteral("0"));

    aqui.altera(campo, QStringLiteral("Reposto"));
    QCOMPARE(aqui.grava(), QStringList());
    QCOMPARE(valor(db(), sql), QStringLiteral("Reposto"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT accao FROM loggeral WHERE accao <> 'Eliminou' ORDER BY numregisto LIMIT 1")),
             QStringLiteral("Adicionou"));

    outro.altera(campo, QStringLiteral("Outro"));
    QCOMPARE(outro.grava(), QStringList{Aviso});
    QCOMPARE(valor(db(), sql), QStringLiteral("Reposto"));
    QCOMPARE(outro.le(campo), QStringLiteral("Reposto"));
}

void TstEdicaoConcorrente::esperaPelaGravacaoDoOutro_data()
{
    QTest::addColumn<Ecra>("ecra");
    // Another workstation's save, held open: it has written, not committed.
    QTest::addColumn<QStringList>("outraGravacao");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("gravado");
    QTest::newRow("trip: waits at the Locker row")
        << Ecra::Viagens
        << QStringList{"UPDATE locker SET descricao = 'Gravando Viagem 0000000001 (rui)'",
                       "UPDATE movviagens SET numerobilhete = 'TK7' WHERE idprocesso = '0000000001'"}
        << SqlBilhete << "TK7";
    QTest::newRow("card: waits at the row")
        << Ecra::Cartoes << QStringList{"UPDATE movcartoes SET motivo = 'Outro' WHERE idprocesso = '0000000001'"}
        << SqlMotivoCartao << "Outro";
    QTest::newRow("budget row: waits at the budget lock")
        << Ecra::Orcamentos
        << QStringList{"SELECT pg_advisory_xact_lock(23126, 2)",
                       QStringLiteral("UPDATE movcentrocustosorc SET orcamento = 1200 WHERE ") + Marco}
        << QStringLiteral("SELECT trim_scale(orcamento) FROM movcentrocustosorc WHERE ") + Marco << "1200";
}

void TstEdicaoConcorrente::esperaPelaGravacaoDoOutro()
{
    // A save that starts while another one is in progress waits for it, then finds the record
    // changed: the version it checks is the one committed after its wait.
    QFETCH(Ecra, ecra);
    QFETCH(QStringList, outraGravacao);
    QFETCH(QString, sql);
    QFETCH(QString, gravado);
    const qint64 viagem = numero(QStringLiteral("SELECT numregisto FROM movviagens WHERE idprocesso = '0000000001'"));
    const qint64 cartao = numero(QStringLiteral("SELECT numregisto FROM movcartoes WHERE idprocesso = '0000000001'"));
    const qint64 orcamento = numero(QStringLiteral("SELECT numregisto FROM movcentrocustosorc WHERE ") + Marco);
    // What each screen read before either save.
    const std::optional<ViagemGuardada> v = Viagens::LeViagem(db(), viagem);
    const std::optional<CartaoLido> c = Cartoes::Le(db(), cartao);
    const std::optional<OrcamentoRegisto> o = Orcamentos::Le(db(), orcamento, QStringLiteral("CC1"), QStringLiteral("2024"), QStringLiteral("03"));
    QVERIFY(v && c && o);
    QVERIFY(!v->Versao.isEmpty() && !c->Versao.isEmpty());

    QSqlDatabase outra = outraLigacao();
    QVERIFY(outra.transaction());
    // The other save as an earlier release wrote it (the Locker row first): not the program's order.
    executa(outra, QStringLiteral("SET LOCAL zelvani.verifica_ordem_bloqueios = off"));
    for (const QString &s : outraGravacao)
        executa(outra, s);

    std::atomic<qint64> pid{0};
    std::atomic<qint32> erro{0};
    QThread *fio = noutroFio(m_bd->name(), QStringLiteral("grava"), [&](QSqlDatabase &l) {
        QSqlQuery q(l);
        if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
            pid = q.value(0).toLongLong();
        q.finish();
        try {
            switch (ecra) {
            case Ecra::Viagens: {
                ViagemDados d;
                d.cabecalho = v->cabecalho;
                d.cabecalho.Observacoes = QStringLiteral("deste posto");
                d.versao = v->Versao;
                Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("ana"), ViagemUm, d);
                break;
            }
            case Ecra::Cartoes: {
                CartaoRegisto r = c->campos;
                r.Email = QStringLiteral("ana@escritorio.pt");
                Cartoes::Grava(l, Opcao, ViagemUm, r, {}, c->Versao);
                break;
            }
            case Ecra::Orcamentos: {
                OrcamentoRegisto r = *o;
                r.Observacoes = QStringLiteral("deste posto");
                Orcamentos::Grava(l, Opcao, r, o);
                break;
            }
            }
        } catch (const RuntimeError &e) {
            erro = e.number();
        }
    });
    fio->start();
    QTRY_VERIFY_WITH_TIMEOUT(pid.load() != 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(
        valor(db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = %1").arg(pid.load())),
        QStringLiteral("1"), 20000);
    QVERIFY(outra.commit());
    QVERIFY(fio->wait(60000));
    delete fio;
    QCOMPARE(erro.load(), RegistoAlterado::Numero);
    QCOMPARE(valor(db(), sql), gravado);
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("0"));
}

void TstEdicaoConcorrente::pernasECentrosDoArmazem_data()
{
    QTest::addColumn<int>("escrita");
    QTest::newRow("a leg rewritten") << 0;
    QTest::newRow("a centre row rewritten") << 1;
    QTest::newRow("a leg purged") << 2;
}

void TstEdicaoConcorrente::pernasECentrosDoArmazem()
{
    // The store's one-row writers change a trip's legs or centre rows without its header: a
    // screen showing the trip from before must see that too.
    QFETCH(int, escrita);
    const qint64 n = numero(QStringLiteral("SELECT numregisto FROM movviagens WHERE idprocesso = '0000000001'"));
    PostoLocal aqui;
    aqui.abre(Ecra::Viagens);
    aqui.mostra(n);
    const QString pernas = QStringLiteral("SELECT count(*) || '|' || string_agg(itinerariodestino, ',' ORDER BY data) "
                                          "|| '|' || (SELECT string_agg(trim_scale(peso)::text, ',' ORDER BY centrocusto) "
                                          "FROM movviagens_ccustos WHERE idprocesso = '0000000001') "
                                          "FROM movviagens_linhas WHERE idprocesso = '0000000001'");
    QCOMPARE(valor(db(), pernas), QStringLiteral("2|LIS,OPO|60,40"));
    {
        QSqlDatabase o = outraLigacao();
        QVERIFY(o.transaction());
        // As the program's saves call these writers: the trip tables, then the centre rows' lock.
        executa(o, QStringLiteral("LOCK TABLE movviagens, movviagens_linhas IN ROW EXCLUSIVE MODE"));
        executa(o, QStringLiteral("SELECT zelvani_bloqueia(8)"));
        const qint32 numPerna = qint32(numero(QStringLiteral("SELECT numregisto FROM movviagens_linhas "
                                                          "WHERE idprocesso = '0000000001' AND data = '2024-03-30'")));
        switch (escrita) {
        case 0:
            Viagens::GravaViagemLinha(o, Opcao, ViagemUm,
                                      perna(QStringLiteral("2024-03-30"), QStringLiteral("08:15"), QStringLiteral("OPO"),
                                            QStringLiteral("OPO"), numPerna));
            break;
        case 1: Viagens::GravaViagemCCusto(o, Opcao, ViagemUm, {QStringLiteral("CC1"), m("70"), m("0")}); break;
        case 2:
            executa(o, QStringLiteral("UPDATE movviagens_linhas SET eliminar = 'S' WHERE numregisto = %1").arg(numPerna));
            Viagens::EliminaRegistosMarcados(o, Opcao, ViagemUm);
            break;
        }
        QVERIFY(o.commit());
    }
    const QString depois = valor(db(), pernas);
    QVERIFY(depois != QStringLiteral("2|LIS,OPO|60,40"));

    aqui.altera(QStringLiteral("txtNumeroBilhete"), QStringLiteral("TK9"));
    QCOMPARE(aqui.grava(), QStringList{Aviso});
    QCOMPARE(valor(db(), pernas), depois);
    QCOMPARE(valor(db(), SqlBilhete), QStringLiteral("TK1"));
}

void TstEdicaoConcorrente::orcamentoRecalculadoEEspalhado()
{
    const qint64 abril = numero(QStringLiteral("SELECT numregisto FROM movcentrocustosorc WHERE ") + Abril);
    const qint64 marco = numero(QStringLiteral("SELECT numregisto FROM movcentrocustosorc WHERE ") + Marco);
    const QString sqlAbril = QStringLiteral("SELECT trim_scale(orcamento) || '|' || trim_scale(executado) || '|' || "
                                            "COALESCE(trim_scale(alertpercentanual)::text, '-') || '|' || "
                                            "COALESCE(observacoes, '') FROM movcentrocustosorc WHERE ") + Abril;
    PostoLocal aqui;
    PostoRemoto outro(m_bd->name());
    aqui.abre(Ecra::Orcamentos);
    aqui.mostra(abril);

    // A trip of April charged to CC1 changes April's executed amount, which the screen neither
    // shows nor writes: no reason to refuse its save.
    ViagemDados d = exemplo();
    d.linhas[1].Data = QStringLiteral("2024-04-01");
    Viagens::GravaViagemCompleta(outraLigacao(), Opcao, QStringLiteral("rui"), Viagens::NovoRegisto, d);
    QCOMPARE(valor(db(), sqlAbril), QStringLiteral("1000|180|-|"));
    aqui.altera(QStringLiteral("evalOrcamento"), QStringLiteral("1500"));
    QCOMPARE(aqui.grava(), QStringList());
    QCOMPARE(valor(db(), sqlAbril), QStringLiteral("1500|180|0|"));

    // March's new annual percentage goes to every month of the year, April's too.
    outro.abre(Ecra::Orcamentos);
    outro.mostra(marco);
    outro.altera(QStringLiteral("evalAlertPercentAnual"), QStringLiteral("80"));
    QCOMPARE(outro.grava(), QStringList());
    QCOMPARE(valor(db(), sqlAbril), QStringLiteral("1500|180|80|"));

    // Saving April as shown would put 0 back over the whole year.
    aqui.altera(QStringLiteral("txtObservacoes"), QStringLiteral("Abril"));
    QCOMPARE(aqui.grava(), QStringList{Aviso});
    QCOMPARE(valor(db(), sqlAbril), QStringLiteral("1500|180|80|"));
    QCOMPARE(aqui.le(QStringLiteral("evalAlertPercentAnual")), QStringLiteral("80"));
    aqui.altera(QStringLiteral("txtObservacoes"), QStringLiteral("Abril"));
    QCOMPARE(aqui.grava(), QStringList());
    QCOMPARE(valor(db(), sqlAbril), QStringLiteral("1500|180|80|Abril"));
}

void TstEdicaoConcorrente::segundaGravacaoAposFalhaDepoisDaConfirmacao()
{
    // The save commits, then the passenger's trip limit fails and the list is not reloaded: the
    // screen keeps the trip as it saved it, so that its next save is not taken for another's.
    const qint64 n = numero(QStringLiteral("SELECT numregisto FROM movviagens WHERE idprocesso = '0000000001'"));
    PostoLocal aqui;
    PostoRemoto outro(m_bd->name());
    for (Posto *p : {static_cast<Posto *>(&aqui), static_cast<Posto *>(&outro)}) {
        p->abre(Ecra::Viagens);
        p->mostra(n);
    }
    executa(db(), QStringLiteral("UPDATE tabmotivosviagem SET controlamaxviagens = 1; "
                                 "ALTER TABLE tabpassageiros RENAME TO tabpassageiros_fora"));
    aqui.altera(QStringLiteral("txtNumeroBilhete"), QStringLiteral("TK8"));
    const QStringList falha = aqui.grava();
    QVERIFY(!falha.isEmpty());
    QVERIFY(!falha.contains(Aviso));
    QCOMPARE(valor(db(), SqlBilhete), QStringLiteral("TK8"));
    executa(db(), QStringLiteral("ALTER TABLE tabpassageiros_fora RENAME TO tabpassageiros; "
                                 "UPDATE tabmotivosviagem SET controlamaxviagens = 0"));

    aqui.altera(PernaUm, QStringLiteral("OPO"));
    QCOMPARE(aqui.grava(), QStringList());
    QCOMPARE(valor(db(), SqlPernaUm), QStringLiteral("OPO"));

    outro.altera(QStringLiteral("txtNumeroBilhete"), QStringLiteral("TK9"));
    QCOMPARE(outro.grava(), QStringList{Aviso});
    QCOMPARE(valor(db(), SqlBilhete), QStringLiteral("TK8"));
    QCOMPARE(valor(db(), SqlPernaUm), QStringLiteral("OPO"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    if (argc == 3 && qstrcmp(argv[1], PostoFilho::Argumento) == 0)
        return PostoFilho::corre(QString::fromLocal8Bit(argv[2]));
    TstEdicaoConcorrente tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_edicao_concorrente.moc"
