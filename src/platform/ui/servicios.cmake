# cotelor_servicios: filled in by its owner
