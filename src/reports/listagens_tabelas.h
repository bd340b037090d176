#pragma once
// The ten master-table listings: each one's screen, table, orders and printed columns. One
// screen and one print run read these; nothing else differs between the listings.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

struct ColunaListagemTabela {
    QString titulo;
    QString campo;               // column of the table, canonical spelling
    double x = 0;                // mm
    std::optional<double> corte; // mm; longer texts end in "...", none = printed whole
    bool simNao = false;         // a 0/1 flag printed "Sim"/"Não"
};

struct ListagemTabelaDescricao {
    QString form;
    QString caption;
    QString tabela;
    QString ordens; // option list "key:text;", the first key chosen at load
    QList<ColunaListagemTabela> colunas;
    bool comRegiao = false; // passengers: the region filter
    int alturaTwips = 2205;

    // The keys of the order list, in its order.
    QStringList chavesOrdem() const;
    // `chave` when it is one of the keys (any case), else the first key.
    QString ordemValida(const QString &chave) const;
};

namespace ListagensTabelas {

// The entry of the region list that lists every region.
inline const QString Todas = QStringLiteral("<TODAS>");

const QList<ListagemTabelaDescricao> &todas();
// By form name (any case); nullptr when none.
const ListagemTabelaDescricao *descricao(QStringView form);

} // namespace ListagensTabelas
