/*
 * Runs a save and turns each std::exception it throws into one message and a false result.
 * Unwinding destroys `espera` before a handler runs; handlers are tried top down, so the general
 * one stays last. An empty callback is skipped.
 */
#include "app/gravacao_do_ecra.h"

#include "services/espera_excedida.h"
#include "util/espera_visivel.h"
#include "util/ponteiro.h"
#include "util/registo_alterado.h"
#include "util/relatorio_erro.h"

bool GravacaoDoEcra::executa(const std::function<void()> &grava) const
{
    const auto antesDaMensagem = [this] {
        if (arruma)
            arruma();
        Ponteiro::normal();
    };
    try {
        const EsperaVisivel espera;
        grava();
        return true;
    } catch (const RegistoAlterado &e) {
        antesDaMensagem();
        e.avisa();
        if (mostraGuardado)
            mostraGuardado();
    } catch (const EsperaExcedida &e) {
        antesDaMensagem();
        e.avisa();
    } catch (const std::exception &e) {
        antesDaMensagem();
        if (relataErro)
            relataErro(ErroDeExcepcao(e));
    }
    return false;
}
