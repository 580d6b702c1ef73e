// Runs a command where no namespace can be made, as in a container without the
// capability or in a chroot: unshare(2), setns(2) and a clone(2) that asks for a
// new namespace fail with EPERM for the command and everything it starts. clone3,
// whose flags a filter cannot read, fails with ENOSYS, on which glibc falls back
// to clone. Needs no privilege.
//
// Usage: without_namespaces COMMAND [ARGUMENT...]

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/sched.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined (__x86_64__)
 #define WITHOUT_NAMESPACES_ARCH AUDIT_ARCH_X86_64
#elif defined (__aarch64__)
 #define WITHOUT_NAMESPACES_ARCH AUDIT_ARCH_AARCH64
#else
 #error "no system call numbers known for this architecture"
#endif

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: without_namespaces COMMAND [ARGUMENT...]\n");
        return 2;
    }

    constexpr unsigned namespaceFlags = CLONE_NEWNS | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET
                                        | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWCGROUP;
    constexpr unsigned refused = SECCOMP_RET_ERRNO | EPERM;

    // System calls of another architecture (a 32-bit program) have other numbers:
    // all of them are refused. The flags are clone's first argument; its low half
    // (little-endian) holds them all.
    sock_filter filter[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, WITHOUT_NAMESPACES_ARCH, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, refused),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, refused),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_setns, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, refused),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, args[0])),
        BPF_JUMP (BPF_JMP | BPF_JSET | BPF_K, namespaceFlags, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, refused),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };

    const sock_fprog program { (unsigned short) (sizeof (filter) / sizeof (filter[0])), filter };

    if (::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    {
        std::fprintf (stderr, "without_namespaces: no system call filter: %s\n", std::strerror (errno));
        return 2;
    }

    ::execvp (argv[1], argv + 1);
    std::fprintf (stderr, "without_namespaces: cannot run %s: %s\n", argv[1], std::strerror (errno));
    return 127;
}
