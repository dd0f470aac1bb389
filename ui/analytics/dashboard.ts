// The dashboard's request and how its answer reads.

export const DASHBOARD_PATH = '/api/v1/dashboard';

/** The eight figures in the order of their tiles. */
export const KPI_TILES = [
  ['myActiveObjects', 'Активные объекты'],
  ['myNewLeads', 'Новые заявки'],
  ['myInProgressLeads', 'Заявки в работе'],
  ['myOpenTasks', 'Открытые задачи'],
  ['myOverdueTasks', 'Просроченные задачи'],
  ['myDraftObjects', 'Черновики объектов'],
  ['myLeadsWeek', 'Заявок за неделю'],
  ['myObjectViews30', 'Просмотры (30 дн.)'],
] as const;

export type KpiKey = (typeof KPI_TILES)[number][0];
export type Kpis = Partial<Record<KpiKey, number | null>>;

export interface RecentLead {
  id: number;
  contactName: string;
  phone?: string | null;
  source: string;
  status: string;
  createdAt: string;
}

export interface DashboardAnswer {
  kpis?: Kpis | null;
  recentLeads?: RecentLead[] | null;
}

export interface Tile {
  value: string;
  label: string;
}

/** The tiles: plain digits without grouping, "0" for a figure that is null or absent; none without `kpis`. */
export function tilesOf(kpis: Kpis | null | undefined): Tile[] {
  if (kpis === null || kpis === undefined) return [];
  return KPI_TILES.map(([key, label]) => ({ value: String(kpis[key] ?? 0), label }));
}

export function recentLeadsOf(answer: DashboardAnswer | null | undefined): RecentLead[] {
  return Array.isArray(answer?.recentLeads) ? answer.recentLeads : [];
}
