// The analytics answer: its tiles, the funnel's bar widths and its tables.

export const ANALYTICS_PATH = '/api/v1/analytics';

export interface FunnelStep {
  name: string;
  count: number;
}

export interface SourceRow {
  source: string;
  total: number;
  won: number;
}

export interface ManagerRow {
  name: string;
  leads: number;
  won: number;
}

export interface AnalyticsAnswer {
  kpis?: Record<string, number | null | undefined> | null;
  funnel?: FunnelStep[] | null;
  bySource?: SourceRow[] | null;
  perManager?: ManagerRow[] | null;
}

/** The six tiles, in the order they are shown: key of `kpis` and label. */
export const ANALYTICS_TILES = [
  ['activeObjects', 'Активные объекты'],
  ['leadsWeek', 'Заявок за неделю'],
  ['views30d', 'Просмотры (30 дн.)'],
  ['totalLeads', 'Всего заявок'],
  ['wonLeads', 'Успешных заявок'],
  ['openTasks', 'Открытых задач'],
] as const;

/** The figure of one tile; null when `kpis`, the key or a number is missing. */
export function tileValue(answer: AnalyticsAnswer, key: string): number | null {
  const value = answer.kpis?.[key];
  return typeof value === 'number' ? value : null;
}

/**
 * Bar widths in percent of the track: the largest count fills it. The scale is
 * at least 1, so all-zero counts (or none) give empty tracks, never a division by zero.
 */
export function funnelWidths(steps: readonly FunnelStep[]): number[] {
  const scale = Math.max(1, ...steps.map((step) => step.count));
  return steps.map((step) => (step.count / scale) * 100);
}

/** Missing lists as empty; `perManager` stays absent (null) when the answer has none. */
export function readAnalytics(answer: AnalyticsAnswer | null | undefined): {
  funnel: FunnelStep[];
  bySource: SourceRow[];
  perManager: ManagerRow[] | null;
} {
  return {
    funnel: Array.isArray(answer?.funnel) ? answer.funnel : [],
    bySource: Array.isArray(answer?.bySource) ? answer.bySource : [],
    perManager: Array.isArray(answer?.perManager) ? answer.perManager : null,
  };
}
