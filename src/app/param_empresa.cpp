/*
 * Takes the row that ParamGeral::ler returns, copies the columns that hold a value into the shared
 * DadosEmpresa and then announces it through AvisoEmpresa. A closed connection, a failed read or
 * an empty table returns before the first copy, with no announcement.
 */
#include "app/param_empresa.h"

#include "app/param_geral_dados.h"
#include "util/ediv.h"
#include "util/empresa.h"
#include "util/ponteiro.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

void Carrega_ParamEmpresa(const Ligacao &conn)
{
    const Ponteiro::Ocupado ampulheta;
    if (!conn.aberta())
        return;
    const QSqlDatabase db = conn.bd();
    std::optional<ParamGeral::Linha> linha;
    try {
        // A failed read must not spoil a transaction the caller holds.
        Salvaguarda passo(db);
        linha = ParamGeral::ler(db);
        passo.concluir();
    } catch (const RuntimeError &) {
        return;
    }
    if (!linha)
        return;

    DadosEmpresa &d = DadosEmpresa::actual();
    if (linha->EmpresaDesignacao)
        d.EmpresaNome = *linha->EmpresaDesignacao;
    if (linha->EmpresaContribuinte)
        d.EmpresaContribuinte = *linha->EmpresaContribuinte;
    if (linha->EmailSSL)
        d.EmailSSL = EDiv::IntToBool(*linha->EmailSSL);
    if (linha->EmailPort)
        d.EmailPorta = *linha->EmailPort;
    // Emitted after the last copy, so a directly connected slot finds the new values already in
    // place.
    emit AvisoEmpresa::actual().mudou();
}
