#include "completa/restauro.h"

#include "app/adatabase.h"
#include "completa/carga_paralela.h"
#include "completa/leitura_script.h"
#include "completa/tarefas_paralelas.h"
#include "completa/transaccoes_dono.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "transferencia/transferencia_dados.h"
#include "util/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QSqlError>

namespace EmpresaCompleta {

namespace {

using Tarefas = TarefasParalelas<Resultado, void>;

Saida juntaTexto(QByteArray &destino)
{
    return [&destino](QByteArrayView d) { destino.append(d.data(), d.size()); };
}

// A server tool over the archive's dump, on a task's thread: its own reading of the archive.
Resultado correSobreArquivo(const QString &programa, const QStringList &argumentos, const EstadoLogin &login,
                            const QString &pasta, const QString &caminho, const QString &membro, QByteArray &saida)
{
    const ZipArchive::Leitura leitura(caminho);
    if (!leitura.aberta())
        return {false, leitura.erro()};
    return correSobre(programa, argumentos, login, pasta, Entrada{&leitura, membro, false}, juntaTexto(saida));
}

// The new database's own connection, closed with it.
struct LigacaoPropria {
    Ligacao ligacao;
    bool aberta = false;
    LigacaoPropria() = default;
    LigacaoPropria(const LigacaoPropria &) = delete;
    LigacaoPropria &operator=(const LigacaoPropria &) = delete;
    ~LigacaoPropria()
    {
        if (aberta)
            Mervo::Fecha_Conneccao(ligacao);
    }
};

// A work file removed with it.
struct FicheiroTemporario {
    QString caminho;
    explicit FicheiroTemporario(QString c) : caminho(std::move(c)) {}
    FicheiroTemporario(const FicheiroTemporario &) = delete;
    FicheiroTemporario &operator=(const FicheiroTemporario &) = delete;
    ~FicheiroTemporario() { QFile::remove(caminho); }
};

} // namespace

// Declared so that what the threads use goes after them: the tasks (last) are joined first.
struct Restauro::Estado {
    const EstadoLogin login;
    const QString pasta;
    const ArquivoCopia &copia;
    const QString destino;

    // Set when a step's failure met a server's machine silent on the network.
    bool semRede = false;
    bool acabado = false;
    // The archive's list read and found to hold only tables the program knows.
    bool listaLida = false;
    Resultado resultado;
    std::exception_ptr excepcao;

    // What the tasks read, each written by its own task only, read once it is joined.
    QByteArray lista, listaPropria, definicoes;
    Resultado rLista, rProprio, rDefinicoes;
    QList<CopiaSoDados::EntradaToc> toc;

    QStringList adiadas;

    std::unique_ptr<LigacaoPropria> nova;
    std::unique_ptr<FicheiroTemporario> proprio;
    std::unique_ptr<CopiaSoDados::CargaScript> carga;

    std::unique_ptr<Tarefas> leitura, propria;
    std::unique_ptr<CargaParalela> carregamento;
};

Restauro::Restauro(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino,
                   QObject *parent)
    : QObject(parent), m(std::make_unique<Estado>(login, pasta, copia, destino))
{
}

Restauro::~Restauro() = default;

template <class Passo>
void Restauro::protegido(Passo passo)
{
    try {
        passo();
    } catch (...) {
        acaba({false, QString()}, std::current_exception());
    }
}

void Restauro::comeca()
{
    // What the archive holds, and its definitions (for the widths of its text columns), read on
    // threads of their own while the structure is made: none of it reaches the server, and a
    // refused archive drops the new database whole.
    m->leitura = std::make_unique<Tarefas>(std::function<void()>{});
    // One after the other: each tool writes its password file where it runs.
    m->leitura->lanca([e = m.get(), caminho = m->copia.caminho(), membro = m->copia.dump()] {
        e->rLista = correSobreArquivo(QStringLiteral("pg_restore"), {QStringLiteral("--list")}, e->login, e->pasta,
                                      caminho, membro, e->lista);
        if (e->rLista.ok)
            e->rDefinicoes = correSobreArquivo(QStringLiteral("pg_restore"),
                                               {QStringLiteral("--section=pre-data"), QStringLiteral("--schema=public"),
                                                QStringLiteral("-f"), QStringLiteral("-")},
                                               e->login, e->pasta, caminho, membro, e->definicoes);
    });
    connect(&m->leitura->fim(), &FimTarefas::terminadas, this, [this] { protegido([this] { lista(); }); });
    m->leitura->parte(nullptr);
    // Through the event loop: concluida() never comes from within this call.
    QMetaObject::invokeMethod(this, [this] { protegido([this] { fazEstrutura(); }); }, Qt::QueuedConnection);
}

void Restauro::lista()
{
    if (m->acabado)
        return;
    if (!m->rLista.ok)
        return acaba(m->rLista);
    m->toc = CopiaSoDados::leToc(m->lista);
    if (const QString e = CopiaSoDados::tabelasEstranhas(m->toc); !e.isEmpty())
        return acaba({false, e});
    m->listaLida = true;
    estrutura();
}

void Restauro::fazEstrutura()
{
    if (m->acabado)
        return;
    // The loaders connect meanwhile.
    m->carregamento = std::make_unique<CargaParalela>(m->login, m->pasta, m->copia, m->destino);

    // The structure is the program's own, made by its schema pass as at creation.
    m->nova = std::make_unique<LigacaoPropria>();
    QString password = m->login.PasswordActual;
    QString tipo = m->login.TipoAutenticacao;
    QSqlError falha;
    // No statement limit: one table's rows go in one COPY, however long it takes.
    if (!Mervo::Abre_Connexao(m->nova->ligacao, m->login.ServidorActual, m->destino, m->login.UtilizadorActual,
                              password, QString(), tipo, 0, 60, true, &falha))
        return acaba({false, DescricaoFalhaLigacao(falha)});
    m->nova->aberta = true;
    const ADataBase::ResultadoEstrutura feita = ADataBase::ActualizaEstrutura(m->nova->ligacao, true);
    if (feita.estado != ADataBase::EstadoEstrutura::Feita) {
        Resultado r{false, feita.erro.isEmpty() ? ADataBase::TextoEstruturaSoAdministrador() : feita.erro};
        r.numero = feita.numero;
        return acaba(r);
    }

    // Code is allowed only where the program's own schema has the same object: its list read
    // in a folder of its own, on a thread of its own.
    QString pastaPropria;
    if (auto f = fazSubpasta(m->pasta, QStringLiteral("estrutura"), pastaPropria))
        return acaba(*f);
    m->proprio = std::make_unique<FicheiroTemporario>(
        QDir(pastaPropria).filePath(QStringLiteral("estrutura_propria.dump")));
    m->propria = std::make_unique<Tarefas>(std::function<void()>{});
    m->propria->lanca([e = m.get(), pastaPropria, proprio = m->proprio->caminho] {
        e->rProprio = corre(QStringLiteral("pg_dump"),
                            argumentosLigacao(e->login) + QStringList{QStringLiteral("--schema-only"),
                                                                      QStringLiteral("-Fc"), esperaBloqueio(),
                                                                      QStringLiteral("-f"), proprio,
                                                                      QStringLiteral("-d"), e->destino},
                            e->login, pastaPropria);
        if (e->rProprio.ok)
            e->rProprio = correProcesso(QStringLiteral("pg_restore"), {QStringLiteral("--list"), proprio}, e->login,
                                        pastaPropria, nullptr, juntaTexto(e->listaPropria));
    });
    connect(&m->propria->fim(), &FimTarefas::terminadas, this, [this] { protegido([this] { estrutura(); }); });
    // Nothing for them to wait for: their end is told from now.
    m->propria->parte(nullptr);
}

void Restauro::estrutura()
{
    // Once the archive's list is read and the program's own is: whichever ends last goes on.
    if (m->acabado || !m->listaLida || !m->propria || !m->propria->terminou())
        return;
    m->proprio.reset();
    if (!m->rProprio.ok)
        return acaba(m->rProprio);
    if (const QString e = CopiaSoDados::codigoEstranho(m->toc, CopiaSoDados::leToc(m->listaPropria)); !e.isEmpty())
        return acaba({false, e});
    if (!m->rDefinicoes.ok)
        return acaba(m->rDefinicoes);
    const QHash<QString, TransferenciaDados::MudancaEstrutura> alargar = CopiaSoDados::alargamentos(m->definicoes);
    try {
        // The tables made ready (emptied, triggers and indexes off), committed before any row.
        const QSqlDatabase db = m->nova->ligacao.bd();
        TransaccoesDono preparo({db}, m->login, &m->semRede);
        for (auto a = alargar.cbegin(); a != alargar.cend(); ++a)
            TransferenciaDados::mudaEstrutura(db, a.key(), a.value());
        m->carga = std::make_unique<CopiaSoDados::CargaScript>(db, CopiaSoDados::tabelasComDados(m->toc));
        preparo.confirmar();
    } catch (const RuntimeError &e) {
        Resultado falha{false, e.info().description};
        falha.numero = e.info().number;
        return acaba(falha);
    }
    connect(&m->carregamento->tarefas().fim(), &FimTarefas::terminadas, this,
            [this] { protegido([this] { carga(); }); });
    emit linhas();
    m->carregamento->parte(*m->carga);
}

void Restauro::carga()
{
    if (m->acabado)
        return;
    try {
        if (Resultado r = m->carregamento->conclui(*m->carga, m->semRede); !r.ok)
            return acaba(r);
        m->adiadas = m->carregamento->estatisticasAdiadas();
        TransaccoesDono fim({m->nova->ligacao.bd()}, m->login, &m->semRede);
        // The indexes of a table no loader took (its rows were not in the script), then sequences
        // and triggers.
        m->carga->fazIndices();
        m->carga->termina();
        fim.confirmar();
    } catch (const RuntimeError &e) {
        Resultado falha{false, e.info().description};
        falha.numero = e.info().number;
        return acaba(falha);
    }
    acaba({true, QString()});
}

void Restauro::acaba(Resultado r, std::exception_ptr excepcao)
{
    if (m->acabado)
        return;
    m->acabado = true;
    m->resultado = std::move(r);
    m->excepcao = std::move(excepcao);
    // Ending before the loading, the loaders go without it and their end is waited for as the
    // loading's is: the window answers while one still connects.
    if (m->carregamento && !m->carregamento->tarefas().terminou()) {
        m->carregamento->desiste();
        connect(&m->carregamento->tarefas().fim(), &FimTarefas::terminadas, this, [this] { entrega(); });
        return;
    }
    entrega();
}

void Restauro::entrega()
{
    // Every thread has ended: what they shared goes, then the connection it used.
    m->carga.reset();
    m->nova.reset();
    m->proprio.reset();
    Resultado &r = m->resultado;
    r.semRede = !r.ok && m->semRede;
    // The server's cause (its disk full, ...): told in the program's sentence for it, the
    // server's words after.
    if (!r.ok && r.causa.isEmpty())
        r.causa = causaDoServidor(r.numero);
    emit concluida();
}

QStringList Restauro::estatisticasAdiadas() const { return m->adiadas; }

Resultado Restauro::resultado() const
{
    if (m->excepcao)
        std::rethrow_exception(m->excepcao);
    return m->resultado;
}

} // namespace EmpresaCompleta
