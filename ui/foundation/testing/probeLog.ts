/** What ProbeScreen instances did, in order. */
export const probeLog: string[] = [];
