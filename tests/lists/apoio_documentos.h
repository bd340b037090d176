#pragma once
// Doubles of the lookup, search, capture and history tests: a code pair, a scripted search
// window, a recording file chooser and a scripted scanner, each installed for its lifetime.

#include "lists/par_codigo.h"
#include "lists/scanner.h"
#include "lists/wpesquisa_nova_pedido.h"
#include "support/recording_file_chooser.h"

#include <QList>
#include <QStringList>

// A code box and its label as plain texts.
struct ParFalso final : ParCodigo {
    QString caixa;
    QString etiqueta;
    int redesenhos = 0;
    int focos = 0;
    QStringList caixaAoRedesenhar; // the box's text at each redraw

    QString texto() const override { return caixa; }
    void setTexto(const QString &t) override { caixa = t; }
    QString rotulo() const override { return etiqueta; }
    void setRotulo(const QString &r) override { etiqueta = r; }
    void redesenha() override
    {
        ++redesenhos;
        caixaAoRedesenhar << caixa;
    }
    void foco() override { ++focos; }
};

// The search window: records each request and "chooses" the next scripted row (elements 1, 2,
// ...), or nothing for an empty row; elements 1 and up are emptied first, as the window does.
class JanelaPesquisaFalsa final : public JanelaPesquisa {
public:
    JanelaPesquisaFalsa() { m_antiga = JanelaPesquisa::instalar(this); }
    ~JanelaPesquisaFalsa() override { JanelaPesquisa::instalar(m_antiga); }
    JanelaPesquisaFalsa(const JanelaPesquisaFalsa &) = delete;
    JanelaPesquisaFalsa &operator=(const JanelaPesquisaFalsa &) = delete;

    QList<PedidoPesquisa> pedidos;
    QList<QStringList> escolhas;

    void Pesquisa(const PedidoPesquisa &pedido, QVariantList &varRetorno) override
    {
        pedidos << pedido;
        for (qsizetype i = 1; i < varRetorno.size(); ++i)
            varRetorno[i] = QVariant();
        const QStringList linha = escolhas.isEmpty() ? QStringList() : escolhas.takeFirst();
        for (qsizetype k = 0; k < linha.size() && k + 1 < varRetorno.size(); ++k)
            varRetorno[k + 1] = linha.at(k);
    }

private:
    JanelaPesquisa *m_antiga = nullptr;
};

// A scanner that is there (or not) and writes `conteudo` to the path it is given, or fails.
class ScannerFalso final : public Scanner {
public:
    ScannerFalso() { m_antigo = Scanner::instalar(this); }
    ~ScannerFalso() override { Scanner::instalar(m_antigo); }
    ScannerFalso(const ScannerFalso &) = delete;
    ScannerFalso &operator=(const ScannerFalso &) = delete;

    bool disponivel = true;
    bool digitaliza = true;
    QStringList caminhos;

    bool isAvailable() override { return disponivel; }
    bool acquire(QString &path) override;

private:
    Scanner *m_antigo = nullptr;
};

#include <QFile>

inline bool ScannerFalso::acquire(QString &path)
{
    caminhos << path;
    if (!digitaliza)
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("jpeg") == 4;
}
