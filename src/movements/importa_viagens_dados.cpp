#include "movements/importa_viagens_dados.h"

#include "app/loggeral.h"
#include "movements/viagens_escrita.h"
#include "services/bloqueios.h"
#include "services/ligacao.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace ImportaViagens {

namespace {

const QString Sim = QStringLiteral("SIM");

// Lookups; several rows may share a key (a zone, a name): the oldest row answers.
const QString PassageiroPorContribuinte =
    QStringLiteral("SELECT passageiro FROM tabpassageiros WHERE contribuinte = ? ORDER BY numregisto LIMIT 1");
const QString PassageiroPorNome =
    QStringLiteral("SELECT passageiro FROM tabpassageiros WHERE designacao = ? ORDER BY numregisto LIMIT 1");
const QString PassageiroPorBI =
    QStringLiteral("SELECT passageiro FROM tabpassageiros WHERE bi = ? ORDER BY numregisto LIMIT 1");
const QString MotivoPorNome =
    QStringLiteral("SELECT motivoviagem FROM tabmotivosviagem WHERE designacao = ? ORDER BY numregisto LIMIT 1");
const QString LocalPorZona =
    QStringLiteral("SELECT itinerario FROM tabitinerarios WHERE zona = ? ORDER BY numregisto LIMIT 1");
const QString LocalPorNome =
    QStringLiteral("SELECT itinerario FROM tabitinerarios WHERE designacao = ? ORDER BY numregisto LIMIT 1");
const QString ZonaDoLocal =
    QStringLiteral("SELECT zona FROM tabitinerarios WHERE itinerario = ? ORDER BY numregisto LIMIT 1");
const QString HotelPorNome =
    QStringLiteral("SELECT hotel, zona FROM tabhoteis WHERE designacao = ? ORDER BY numregisto LIMIT 1");
const QString CentroPorCodigo =
    QStringLiteral("SELECT centrocusto FROM tabcentrocustos WHERE centrocusto = ? ORDER BY numregisto LIMIT 1");

qint16 marca(const QString &texto)
{
    return texto == Sim ? 1 : 0;
}

// The numbers of a run: read once after the Locker row is held (no other save can take one
// meanwhile), then counted on.
QString numero(const QSqlDatabase &db, qint64 n)
{
    if (n > 9999999999LL)
        throw Viagens::escrita::numeracaoEsgotada(db, n);
    return EDiv::Zerar(QString::number(n), 10, u'0', true);
}

} // namespace

QString codigoCentro(const QString &coluna10)
{
    QString c = coluna10.left(5);
    if (const qsizetype b = c.indexOf(u' '); b >= 0)
        c = coluna10.left(b + 1);
    return c.trimmed();
}

QStringList Pesquisas::procura(const QString &consulta, const QString &chave)
{
    // A blank key would match rows whose column is empty: never asked.
    if (EDiv::TrimBrancos(chave).isEmpty())
        return {};
    const QString k = EDiv::RTrimBrancos(chave);
    const QString id = consulta + QChar(0x1F) + k;
    if (const auto i = m_respostas.constFind(id); i != m_respostas.cend())
        return *i;
    QStringList r;
    if (const auto linha = Consulta::primeiraLinha(m_db, FragmentoSql(consulta, {k})))
        for (int i = 0; i < linha->count(); ++i)
            r << (linha->isNull(i) ? QStringLiteral("") : linha->value(i).toString());
    m_respostas.insert(id, r);
    return r;
}

QString Pesquisas::codigo(const QString &consulta, const QString &chave)
{
    const QStringList r = procura(consulta, chave);
    return r.isEmpty() ? QString() : r.first();
}

ViagemLinha Pesquisas::perna(const QString &data, const QString &origem, const QString &destino, const QString &hotel,
                             bool comHotel)
{
    ViagemLinha l;
    EDiv &e = EDiv::partilhado();
    l.Data = e.PData(data, false, true);
    if (EDiv::TrimBrancos(l.Data).isEmpty())
        return {};
    l.Hora = e.PHora(QStringLiteral("00:00"), false);
    const auto local = [&](const QString &texto) {
        const QString porZona = codigo(LocalPorZona, texto);
        return EDiv::TrimBrancos(porZona).isEmpty() ? codigo(LocalPorNome, texto) : porZona;
    };
    l.ItinerarioOrigem = local(origem);
    l.ItinerarioDestino = local(destino);
    if (comHotel) {
        const QStringList h = procura(HotelPorNome, hotel);
        if (!h.isEmpty() && !EDiv::TrimBrancos(h.at(0)).isEmpty()) {
            // A place without zone and a hotel without zone count as the same zone.
            const QStringList z = procura(ZonaDoLocal, l.ItinerarioDestino);
            const QString zonaDestino = z.isEmpty() ? QString() : z.first();
            if (h.at(1) == zonaDestino)
                l.Hotel = h.at(0);
        }
    }
    return l;
}

std::optional<ViagemDados> Pesquisas::viagem(const Celulas &c)
{
    QString passageiro = codigo(PassageiroPorContribuinte, c[3]);
    if (EDiv::TrimBrancos(passageiro).isEmpty())
        passageiro = codigo(PassageiroPorNome, c[0]);
    if (EDiv::TrimBrancos(passageiro).isEmpty())
        passageiro = codigo(PassageiroPorBI, c[2]);
    if (EDiv::TrimBrancos(passageiro).isEmpty())
        return std::nullopt;

    ViagemDados v;
    ViagemCabecalho &h = v.cabecalho;
    h.ComViatura = marca(c[23]);
    h.ComSeguro = marca(c[20]);
    h.ComHotel = marca(c[21]);
    h.ComAdiantamento = marca(c[24]);
    h.Passageiro = passageiro;
    h.PassageiroNome = c[0];
    h.Observacoes = c[25];
    h.MotivoViagem = codigo(MotivoPorNome, c[10]);

    const bool comHotel = h.ComHotel == 1;
    for (int n = 0; n < 3; ++n) {
        const int base = 11 + 3 * n;
        ViagemLinha l = perna(c[std::size_t(base)], c[std::size_t(base + 1)], c[std::size_t(base + 2)], c[22], comHotel);
        if (!EDiv::TrimBrancos(l.Data).isEmpty())
            v.linhas << l;
    }

    const QString centro = codigo(CentroPorCodigo, codigoCentro(c[9]));
    if (!EDiv::TrimBrancos(centro).isEmpty())
        v.centros << ViagemCCusto{centro, Moeda::deInteiro(100), Moeda()};
    return v;
}

namespace {

int gravaNaTransaccao(const QSqlDatabase &db, const QString &login, const QString &nomeFicheiro,
                      const QList<ViagemDados> &viagens, const Observador &observador)
{
    namespace escrita = Viagens::escrita;
    Transaccao t(db);
    // A session that keeps what the run needs locked makes it give up, not hang.
    Bloqueios::limitaEspera(db);
    t.descargaForaDaVez();
    // The run numbers its trips one after the other, with the Locker row held from the start:
    // every save numbers in that turn, so none takes a number meanwhile. The locks in the order
    // every save takes them: the trip tables, the numbering that saves of an earlier program
    // hold shared, the centre rows, the turn.
    escrita::tomaTabelasViagem(db);
    escrita::tomaNumeracao(db);
    escrita::bloqueiaCentros(db);
    escrita::prendeLocker(db, primeirosCaracteres(QStringLiteral("Gravando Viagem (") + login + u')', 100));
    // The run's entries, in the order of the writes, go to the log in batches.
    QList<EntradaLogGeral> log;
    const auto escreveLog = [&] {
        Grava_LogGeral(Ligacao(db), Opcao, log);
        log.clear();
    };
    int gravadas = 0;
    const auto gravada = [&] {
        if (observador)
            observador(gravadas);
        ++gravadas;
    };
    if (!viagens.isEmpty()) {
        const qint64 primeiro = escrita::proximoNumero(db, int(std::min<qsizetype>(viagens.size(), 1'000'000)))
                                    .toLongLong();
        // Trips go to the server a block at a time, one statement per table: on a busy server a
        // statement per row costs more in round trips than in work.
        constexpr qsizetype Bloco = 1000;
        for (qsizetype inicio = 0; inicio < viagens.size(); inicio += Bloco) {
            const qsizetype fim = std::min(viagens.size(), inicio + Bloco);
            QStringList numeros;
            for (qsizetype i = inicio; i < fim; ++i)
                numeros << numero(db, primeiro + i);
            // Legs and centre rows a client left under these numbers belong to none of the run's
            // trips: they go first, as a new trip's save purges what it did not write.
            log += escrita::purgaPernas(db, numeros, {});
            log += escrita::purgaCentros(db, numeros, {});
            const QSet<QString> ocupados = escrita::numerosOcupados(db, numeros);
            QList<escrita::ViagemNova> novas;
            const auto escreveNovas = [&] {
                log += escrita::escreveNovas(db, novas);
                for (qsizetype k = 0; k < novas.size(); ++k)
                    gravada();
                novas.clear();
            };
            for (qsizetype i = inicio; i < fim; ++i) {
                const ViagemDados &v = viagens.at(i);
                const QString &p = numeros.at(i - inicio);
                // A new trip's legs are exactly these: its date and days are set with the header.
                const escrita::DataDias dataDias = escrita::dataDiasPrevistos(v.linhas);
                if (!ocupados.contains(p) && escrita::escreveSeNova(v)) {
                    novas << escrita::ViagemNova{p, &v, dataDias};
                    continue;
                }
                // Rows already under its number, or a code only the server can compare: the
                // trips before it first, then this one row by row.
                escreveNovas();
                const escrita::CabecalhoEscrito cabecalho = escrita::escreveCabecalho(db, p, v.cabecalho, &dataDias);
                log << EntradaLogGeral{cabecalho.alterado ? QStringLiteral("Alterou") : QStringLiteral("Adicionou"),
                                       Viagens::DescricaoCabecalho(p, v.cabecalho.PassageiroNome)};
                log += escrita::escrevePernas(db, p, v.linhas).log;
                if (!v.centros.isEmpty()) {
                    // The centre counts to the month of the earliest dated leg.
                    if (auto centros = escrita::escreveCentros(db, p, v.centros, dataDias.data.left(4),
                                                               dataDias.data.mid(5, 2))) {
                        log += centros->log;
                    } else {
                        escreveLog();
                        for (const ViagemCCusto &c : v.centros)
                            Viagens::GravaViagemCCusto(db, Opcao, p, c);
                    }
                }
                gravada();
            }
            escreveNovas();
            if (log.size() >= 1000)
                escreveLog();
        }
        escreveLog();
        Grava_LogGeral(Ligacao(db), Opcao, QStringLiteral("Importou"), QStringLiteral("Ficheiro de Excel: ") + nomeFicheiro);
    }
    t.confirmar();
    return gravadas;
}

} // namespace

int grava(const QSqlDatabase &db, const QString &login, const QString &nomeFicheiro, const QList<ViagemDados> &viagens,
          const Observador &observador)
{
    try {
        // Past the bound: who holds what the run waited for, seen while it waited, and who holds
        // the numbering, the centre rows, the turn or the Locker row.
        return Bloqueios::vigiada(
            db, [&] { return gravaNaTransaccao(db, login, nomeFicheiro, viagens, observador); },
            Bloqueios::bloqueioDoPrograma(Esquema::BloqueioNumeracao) + FragmentoSql(" OR ")
                + Bloqueios::bloqueioDoPrograma(Esquema::BloqueioCentrosViagens) + FragmentoSql(" OR ")
                + Bloqueios::bloqueioDoPrograma(Esquema::BloqueioViagens) + FragmentoSql(" OR ")
                + Bloqueios::linhasBloqueadas(FragmentoSql("SELECT xmax FROM locker")));
    } catch (const RuntimeError &e) {
        if (e.number() == ErroNumero::ChavesDuplicadas)
            throw Viagens::escrita::chaveDuplicada(e);
        // The server's sentence (a number or an amount beyond its bound), without its frame.
        if (e.number() == ErroNumero::Overflow || e.number() == ErroNumero::ConteudoNaoSuportado)
            throw Viagens::escrita::semMoldura(e);
        throw;
    }
}

} // namespace ImportaViagens
