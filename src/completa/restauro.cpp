#include "completa/restauro.h"

#include "app/adatabase.h"
#include "backup/transferencia_dados.h"
#include "completa/carga_paralela.h"
#include "completa/leitura_script.h"
#include "completa/transaccoes_dono.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QSqlError>

#include <exception>

namespace EmpresaCompleta {

namespace {

// The window's thread waits here for tasks' end, told by their signal through its event loop.
// The restore's sequence does not yet go on from the signal itself, so the wait is a loop of its
// own, in this one place; the progress window answers meanwhile.
template <class Falha, class Preparacao>
void esperaFim(const TarefasParalelas<Falha, Preparacao> &tarefas)
{
    if (tarefas.terminou())
        return;
    QEventLoop espera;
    QObject::connect(&tarefas.fim(), &FimTarefas::terminadas, &espera, &QEventLoop::quit);
    espera.exec();
}

// `semRede` is set when a step's failure met a server's machine silent on the network.
Resultado restauraEm(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino,
                     bool &semRede)
{
    const Entrada dump{&copia.arquivo(), copia.dump(), false};
    const auto juntaTexto = [](QByteArray &destinoTexto) {
        return [&destinoTexto](QByteArrayView d) { destinoTexto.append(d.data(), d.size()); };
    };
    // What the archive holds, read before anything is made.
    QByteArray lista;
    Resultado r = correSobre(QStringLiteral("pg_restore"), {QStringLiteral("--list")}, login, pasta, dump,
                             juntaTexto(lista));
    if (!r.ok)
        return r;
    const QList<CopiaSoDados::EntradaToc> toc = CopiaSoDados::leToc(lista);
    if (const QString e = CopiaSoDados::tabelasEstranhas(toc); !e.isEmpty())
        return {false, e};
    // The loaders connect meanwhile.
    CargaParalela carregamento(login, pasta, copia, destino);
    // Returning before the loading, the loaders go without it and are waited for as the loading
    // is, the window answering while one still connects (their destructor would only join).
    const auto semCarga = qScopeGuard([&] {
        carregamento.desiste();
        if (std::uncaught_exceptions() == 0)
            esperaFim(carregamento.tarefas());
    });

    // The structure is the program's own, made by its schema pass as at creation.
    Ligacao nova;
    QString password = login.PasswordActual;
    QString tipo = login.TipoAutenticacao;
    QSqlError falha;
    // No statement limit: one table's rows go in one COPY, however long it takes.
    if (!Mervo::Abre_Connexao(nova, login.ServidorActual, destino, login.UtilizadorActual, password, QString(), tipo,
                              0, 60, true, &falha))
        return {false, DescricaoFalhaLigacao(falha)};
    const auto fecha = qScopeGuard([&] { Mervo::Fecha_Conneccao(nova); });
    const ADataBase::ResultadoEstrutura estrutura = ADataBase::ActualizaEstrutura(nova, true);
    if (estrutura.estado != ADataBase::EstadoEstrutura::Feita) {
        Resultado falha{false, estrutura.erro.isEmpty() ? ADataBase::TextoEstruturaSoAdministrador() : estrutura.erro};
        falha.numero = estrutura.numero;
        return falha;
    }

    // Code is allowed only where the program's own schema has the same object: its list read
    // on a thread of its own, in a folder of its own, while the archive's definitions are read.
    QString pastaPropria;
    if (auto falha = fazSubpasta(pasta, QStringLiteral("estrutura"), pastaPropria))
        return *falha;
    const QString proprio = QDir(pastaPropria).filePath(QStringLiteral("estrutura_propria.dump"));
    const auto apagaProprio = qScopeGuard([&] { QFile::remove(proprio); });
    QByteArray listaPropria;
    Resultado rProprio;
    TarefasParalelas<Resultado, void> propria({});
    propria.lanca([&] {
        rProprio = corre(QStringLiteral("pg_dump"),
                         argumentosLigacao(login) + QStringList{QStringLiteral("--schema-only"), QStringLiteral("-Fc"),
                                                      esperaBloqueio(), QStringLiteral("-f"), proprio,
                                                      QStringLiteral("-d"), destino},
                         login, pastaPropria);
        if (rProprio.ok)
            rProprio = correProcesso(QStringLiteral("pg_restore"), {QStringLiteral("--list"), proprio}, login,
                                     pastaPropria, nullptr, juntaTexto(listaPropria));
    });
    // Nothing for it to wait for: its end is told from now.
    propria.parte(nullptr);
    // The archive's definitions, read as text for the widths of its text columns.
    QByteArray definicoes;
    r = correSobre(QStringLiteral("pg_restore"),
                   {QStringLiteral("--section=pre-data"), QStringLiteral("--schema=public"), QStringLiteral("-f"),
                    QStringLiteral("-")},
                   login, pasta, dump, juntaTexto(definicoes));
    esperaFim(propria);
    if (!rProprio.ok)
        return rProprio;
    if (const QString e = CopiaSoDados::codigoEstranho(toc, CopiaSoDados::leToc(listaPropria)); !e.isEmpty())
        return {false, e};
    if (!r.ok)
        return r;
    const QHash<QString, TransferenciaDados::MudancaEstrutura> alargar = CopiaSoDados::alargamentos(definicoes);

    try {
        const QSqlDatabase db = nova.bd();
        std::unique_ptr<CopiaSoDados::CargaScript> carga;
        {
            // The tables made ready (emptied, triggers and indexes off), committed before any row.
            TransaccoesDono preparo({db}, login, &semRede);
            for (auto a = alargar.cbegin(); a != alargar.cend(); ++a)
                TransferenciaDados::mudaEstrutura(db, a.key(), a.value());
            carga = std::make_unique<CopiaSoDados::CargaScript>(db, CopiaSoDados::tabelasComDados(toc));
            preparo.confirmar();
        }
        carregamento.parte(*carga);
        esperaFim(carregamento.tarefas());
        r = carregamento.conclui(*carga, semRede);
        if (!r.ok)
            return r;
        TransaccoesDono fim({db}, login, &semRede);
        // The indexes of a table no loader took (its rows were not in the script), then sequences
        // and triggers.
        carga->fazIndices();
        carga->termina();
        fim.confirmar();
    } catch (const RuntimeError &e) {
        Resultado falha{false, e.info().description};
        falha.numero = e.info().number;
        return falha;
    }
    return {true, QString()};
}

} // namespace

Resultado restaura(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino)
{
    bool semRede = false;
    Resultado r = restauraEm(login, pasta, copia, destino, semRede);
    r.semRede = !r.ok && semRede;
    // The server's disk full: told in the program's sentence for it, the server's words after.
    if (!r.ok && r.causa.isEmpty() && r.numero == ErroNumero::DiscoCheio) {
        r.causa = CausaServidor(r.numero);
        r.causa[0] = r.causa[0].toLower();
    }
    return r;
}

} // namespace EmpresaCompleta
