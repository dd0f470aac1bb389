// The route table: which screen a route shows and with which record id.

export type ScreenId =
  | 'dashboard'
  | 'objects'
  | 'object'
  | 'leads'
  | 'lead'
  | 'clients'
  | 'client'
  | 'tasks'
  | 'deals'
  | 'calls'
  | 'analytics'
  | 'team'
  | 'offices'
  | 'roles'
  | 'feeds'
  | 'settings'
  | 'billing'
  | 'profile';

export interface ScreenChoice {
  screen: ScreenId;
  /** The record of a card: null for a new object and for every non-card screen. */
  id: number | null;
}

/** Sections that show one screen whatever follows them in the route. */
export const SINGLE_SCREENS: ReadonlySet<string> = new Set([
  'tasks',
  'deals',
  'calls',
  'analytics',
  'team',
  'offices',
  'roles',
  'feeds',
  'settings',
  'billing',
  'profile',
]);

/** Lists whose second segment names a card. */
export const CARDS: Readonly<Record<string, ScreenId>> = { objects: 'object', leads: 'lead', clients: 'client' };

/** The section a route belongs to: its first segment, "dashboard" when empty. */
export function activeSection(segments: readonly string[]): string {
  return segments[0] ?? 'dashboard';
}

export function chooseScreen(segments: readonly string[]): ScreenChoice {
  const [section = 'dashboard', record] = segments;
  if (SINGLE_SCREENS.has(section)) return { screen: section as ScreenId, id: null };
  const card = Object.prototype.hasOwnProperty.call(CARDS, section) ? CARDS[section] : undefined;
  if (!card) return { screen: 'dashboard', id: null };
  if (record === undefined) return { screen: section as ScreenId, id: null };
  if (section === 'objects' && record === 'new') return { screen: 'object', id: null };
  return { screen: card, id: Number(record) };
}
