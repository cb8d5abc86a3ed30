// Placeholder until the folder has real sources.
