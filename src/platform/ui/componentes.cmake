# cotelor_ui: filled in by its owner
