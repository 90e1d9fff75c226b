// The user-interface kit: theme, formatting, dialogs and small widgets.
