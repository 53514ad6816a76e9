#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <vector>

namespace cotelor {

// The skin component: an object addressed by dispatch ids, as the window's
// skin step expects of it. A skin is a Qt style sheet; loading reads it,
// applying sets it on a top-level window found by its system handle.
class SkinFramework {
  public:
    enum DispId : int { kOpciones = 1, kCargar = 2, kAplicar = 3 };
    // Lowest option bit: the skin also dresses the boxes and dialogs the
    // window opens, not only the window itself.
    static constexpr qint32 kOpcionDialogos = 1;

    virtual ~SkinFramework() = default;

    // Methods 2 (load: path, second argument) and 3 (apply: window handle as a
    // signed 32-bit integer). An unknown id or a wrong argument count throws
    // std::invalid_argument.
    virtual void Invocar(int dispId, const std::vector<QVariant>& argumentos);
    // Property 1, the option flags.
    virtual qint32 LeerPropiedad(int dispId) const;
    virtual void EscribirPropiedad(int dispId, qint32 valor);

    // The sheet last loaded (empty when none could be read).
    const QString& HojaCargada() const { return hoja_; }

  protected:
    // A path that is a file is the sheet itself. A path that is a folder holds,
    // under the second argument's name, an INI file whose [Skin] Hoja= names
    // the sheet inside that folder. Anything unreadable loads nothing.
    virtual void Cargar(const QString& ruta, const QString& segundo);
    virtual void Aplicar(qint32 manejador);

  private:
    void ActualizarAlcance();

    QString hoja_;
    qint32 opciones_ = 0;
    qint32 ventana_ = 0;
    bool aplicada_ = false;
};

}  // namespace cotelor
