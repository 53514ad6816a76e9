#pragma once

#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace cotelor::prueba {

// Root opens any device and reads any file whatever its mode; for the
// permission cases the test runs as an unprivileged user, nobody with its own
// group and no others (real and effective ids both, as a user's program would
// have them; the saved ids let the test become root again). A test that needs
// it skips when Basta() is false.
class ComoOtroUsuario {
  public:
    static constexpr uid_t kNadie = 65534;
    static constexpr gid_t kNingunGrupo = 65534;

    explicit ComoOtroUsuario(bool activo = true) : activo_(activo && geteuid() == 0) {
        if (!activo_) return;
        grupos_.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
        getgroups(static_cast<int>(grupos_.size()), grupos_.data());
        if (setgroups(0, nullptr) != 0 || setresgid(kNingunGrupo, kNingunGrupo, 0) != 0 ||
            setresuid(kNadie, kNadie, 0) != 0) {
            Volver();
            activo_ = false;
        }
    }
    ~ComoOtroUsuario() {
        if (activo_) Volver();
    }
    // False when root could not become another user (no CAP_SETUID).
    bool Basta() const { return activo_ || geteuid() != 0; }
    ComoOtroUsuario(const ComoOtroUsuario&) = delete;
    ComoOtroUsuario& operator=(const ComoOtroUsuario&) = delete;

  private:
    void Volver() {
        if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0 ||
            setgroups(grupos_.size(), grupos_.data()) != 0)
            std::abort();
    }
    bool activo_;
    std::vector<gid_t> grupos_;
};

}  // namespace cotelor::prueba
