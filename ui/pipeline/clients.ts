// The clients list and the client card: request paths, the list query and the
// body of a save.

import { pageQuery, textOrNull } from '../foundation';

/** One row of the clients list. */
export interface ClientRow {
  id: number;
  name: string;
  phone?: string | null;
  email?: string | null;
  leadCount: number;
  createdAt: string;
}

/** One of the client's leads, as the card lists them. */
export interface ClientLead {
  id: number;
  status: string;
  source: string;
  createdAt: string;
}

/** The client as GET /clients/<id> answers. */
export interface ClientRecord {
  name: string;
  phone?: string | null;
  email?: string | null;
  notes?: string | null;
  leads?: ClientLead[] | null;
}

/** What the card's inputs edit: every text as typed, null read as empty. */
export interface ClientForm {
  name: string;
  phone: string;
  email: string;
  notes: string;
}

export const clientPath = (id: number) => `/api/v1/clients/${id}`;

/** GET path of one page of the list; the search is sent exactly as typed, and only when not empty. */
export function clientsListPath(search: string, page: number): string {
  const query = new URLSearchParams();
  if (search !== '') query.append('q', search);
  const filterPart = query.toString();
  return '/api/v1/clients?' + (filterPart ? filterPart + '&' : '') + pageQuery(page);
}

export function clientFormOf(client: ClientRecord): ClientForm {
  return {
    name: client.name ?? '',
    phone: client.phone ?? '',
    email: client.email ?? '',
    notes: client.notes ?? '',
  };
}

/** The client's leads; an absent list is empty. */
export function clientLeads(client: ClientRecord): ClientLead[] {
  return Array.isArray(client.leads) ? client.leads : [];
}

/** Body of the save: the name as typed (also empty), the other fields null when empty. */
export function clientSaveBody(form: ClientForm) {
  return {
    name: form.name,
    phone: textOrNull(form.phone),
    email: textOrNull(form.email),
    notes: textOrNull(form.notes),
  };
}
