/* Preloaded into Wine's 32-bit loader when i386 test programs run under
 * qemu user-mode emulation on an x86-64 host (ships in no DLL).
 *
 * qemu hands a fault signal to the program with the x86 trap number of the
 * signal context left at -1. Wine decides from that number what exception a
 * fault is, so an access violation would arrive as an illegal instruction and
 * the fault guards of the i386 build could not be tried. This library wraps
 * the handlers Wine installs for the fault signals and fills in the number a
 * real processor would have given before Wine reads it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stddef.h>
#include <ucontext.h>

typedef int (*sigaction_fn)(int, const struct sigaction*, struct sigaction*);
typedef void (*handler_fn)(int, siginfo_t*, void*);

enum { kMaxSignal = 65 };
static handler_fn g_wine[kMaxSignal];

static int is_fault_signal(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGTRAP || sig == SIGILL;
}

/* The x86 exception vector a processor reports for this signal. */
static int trap_number(int sig, const siginfo_t* info) {
    switch (sig) {
    case SIGSEGV:
        return 14; /* page fault */
    case SIGBUS:
        return 17; /* alignment check */
    case SIGFPE:
        if (info->si_code == FPE_INTDIV) return 0;
        if (info->si_code == FPE_INTOVF) return 4;
        return 16; /* x87 floating-point error */
    case SIGTRAP:
        return info->si_code == TRAP_TRACE ? 1 : 3;
    default:
        return 6; /* invalid opcode */
    }
}

static void fill_trap(int sig, siginfo_t* info, void* context) {
    ucontext_t* uc = (ucontext_t*)context;
    if (uc && info && (unsigned)uc->uc_mcontext.gregs[REG_TRAPNO] > 31u)
        uc->uc_mcontext.gregs[REG_TRAPNO] = trap_number(sig, info);
    handler_fn next = g_wine[sig];
    if (next) next(sig, info, context);
}

static sigaction_fn real_sigaction(void) {
    static sigaction_fn fn;
    if (!fn) fn = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
    return fn;
}

int sigaction(int sig, const struct sigaction* act, struct sigaction* old) {
    sigaction_fn real = real_sigaction();
    if (!real || sig <= 0 || sig >= kMaxSignal || !is_fault_signal(sig)) return real ? real(sig, act, old) : -1;
    const handler_fn previous = g_wine[sig];
    int result;
    if (act && (act->sa_flags & SA_SIGINFO) && act->sa_sigaction) {
        struct sigaction wrapped = *act;
        g_wine[sig] = act->sa_sigaction;
        wrapped.sa_sigaction = fill_trap;
        result = real(sig, &wrapped, old);
        if (result != 0) g_wine[sig] = previous;
    } else {
        result = real(sig, act, old);
        if (result == 0 && act) g_wine[sig] = NULL;
    }
    /* Callers see the handler they installed, never the wrapper. */
    if (result == 0 && old && (old->sa_flags & SA_SIGINFO) && old->sa_sigaction == fill_trap)
        old->sa_sigaction = previous;
    return result;
}
