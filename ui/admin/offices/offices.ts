// The offices screen's requests, the office form and its body.

import { textOrNull, type MemberId } from '../../foundation';

export type OfficeId = number | string;

/** One row of the offices answer. */
export interface OfficeSummary {
  id: OfficeId;
  name: string;
  isHeadOffice?: boolean;
  phone?: string | null;
  managerCount?: number | null;
}

/** One office as "Изм." reads it. */
export interface Office {
  id: OfficeId;
  name: string;
  isHeadOffice?: boolean;
  phone?: string | null;
  headUserId?: MemberId | null;
}

export const officePaths = {
  list: '/api/v1/offices',
  office: (id: OfficeId) => `/api/v1/offices/${id}`,
};

export interface OfficeForm {
  /** None for a new office. */
  id: OfficeId | null;
  name: string;
  isHeadOffice: boolean;
  phone: string;
  /** The head exactly as the server or the member list gave it; null for none. */
  headUserId: MemberId | null;
}

export function newOfficeForm(): OfficeForm {
  return { id: null, name: '', isHeadOffice: false, phone: '', headUserId: null };
}

export function officeFormOf(office: Office): OfficeForm {
  return {
    id: office.id,
    name: office.name ?? '',
    isHeadOffice: office.isHeadOffice === true,
    phone: office.phone ?? '',
    headUserId: office.headUserId ?? null,
  };
}

/** The same body creates and updates; the phone as typed, null when empty. */
export function officeBody(form: OfficeForm) {
  return {
    name: form.name,
    isHeadOffice: form.isHeadOffice,
    phone: textOrNull(form.phone),
    headUserId: form.headUserId,
  };
}

/** The request that saves the form: POST for a new office, PUT for an existing one. */
export function officeSave(form: OfficeForm): { method: 'POST' | 'PUT'; path: string } {
  return form.id === null
    ? { method: 'POST', path: officePaths.list }
    : { method: 'PUT', path: officePaths.office(form.id) };
}

export const deleteOfficeQuestion = (office: OfficeSummary) => `Удалить офис «${office.name}»?`;
