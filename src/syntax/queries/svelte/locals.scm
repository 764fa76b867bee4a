; Svelte components keep their local variables in the injected script.
