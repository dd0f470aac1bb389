// The dashboard's request, how its answer reads, and the lists its tiles open.

import { listRoute, type MemberId } from '../foundation';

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
  key: KpiKey;
  value: string;
  label: string;
}

/** The tiles: plain digits without grouping, "0" for a figure that is null or absent; none without `kpis`. */
export function tilesOf(kpis: Kpis | null | undefined): Tile[] {
  if (kpis === null || kpis === undefined) return [];
  return KPI_TILES.map(([key, label]) => ({ key, value: String(kpis[key] ?? 0), label }));
}

export function recentLeadsOf(answer: DashboardAnswer | null | undefined): RecentLead[] {
  return Array.isArray(answer?.recentLeads) ? answer.recentLeads : [];
}

/** The list a figure counts: its section, the status filter it matches, and which filter names the user. */
interface TileList {
  section: 'objects' | 'leads' | 'tasks';
  status?: string;
  mine: 'manager' | 'assignee';
}

// The tasks list filters one status at a time, so the open and the overdue
// tasks open as the user's tasks (the overdue ones stand out there). The views
// have no list.
const TILE_LISTS: Partial<Record<KpiKey, TileList>> = {
  myActiveObjects: { section: 'objects', status: 'Active', mine: 'manager' },
  myNewLeads: { section: 'leads', status: 'New', mine: 'manager' },
  myInProgressLeads: { section: 'leads', status: 'InProgress', mine: 'manager' },
  myOpenTasks: { section: 'tasks', mine: 'assignee' },
  myOverdueTasks: { section: 'tasks', mine: 'assignee' },
  myDraftObjects: { section: 'objects', status: 'Draft', mine: 'manager' },
  myLeadsWeek: { section: 'leads', mine: 'manager' },
};

/**
 * The route a tile opens, or null for a tile with no list. Without the user's
 * member id the list opens with the status filter alone.
 */
export function tileRoute(key: KpiKey, me: MemberId | null): string | null {
  const list = TILE_LISTS[key];
  if (!list) return null;
  return listRoute(list.section, { status: list.status ?? null, [list.mine]: me });
}

export const PROFILE_PATH = '/api/v1/profile';

interface TeamEntry {
  id: MemberId;
  email?: string | null;
}

/** The signed-in user among the members: the one with the profile's e-mail; null when none matches. */
export function myMemberId(profile: { email?: string | null } | null, team: readonly TeamEntry[] | null): MemberId | null {
  const email = (profile?.email ?? '').trim().toLowerCase();
  if (email === '' || !Array.isArray(team)) return null;
  return team.find((member) => (member.email ?? '').trim().toLowerCase() === email)?.id ?? null;
}
