// Requests and answers of the listing feeds screen.

export interface FeedPlatform {
  code: string;
  label: string;
  inFeedCount: number;
  feedUrl: string;
}

export interface FeedsOverview {
  totalActive: number;
  platforms: FeedPlatform[];
}

export interface FeedProblem {
  objectTitle: string;
  field: string;
  message: string;
}

export interface FeedCheck {
  validCount: number;
  errorCount: number;
  errors: FeedProblem[];
}

export const feedPaths = {
  overview: '/api/v1/feeds',
  rotate: '/api/v1/feeds/rotate',
  /** The platform's code goes into the query percent-encoded as one value. */
  validate: (code: string) => `/api/v1/feeds/validate?platform=${encodeURIComponent(code)}`,
};

/** Both POSTs carry an empty JSON object. */
export const emptyBody = (): Record<string, never> => ({});

export function readOverview(answer: Partial<FeedsOverview> | null | undefined): FeedsOverview {
  return { totalActive: answer?.totalActive ?? 0, platforms: answer?.platforms ?? [] };
}

export function readCheck(answer: Partial<FeedCheck> | null | undefined): FeedCheck {
  return { validCount: answer?.validCount ?? 0, errorCount: answer?.errorCount ?? 0, errors: answer?.errors ?? [] };
}

/**
 * Puts text on the system clipboard. Completes with false when the webview
 * refuses (no clipboard, no user gesture); the screen then says nothing.
 */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
