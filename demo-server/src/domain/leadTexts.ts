// The Russian words a lead's history is written in, shared by the seed and by
// live changes so both read as one product.
import type { LeadSource, LeadStatus } from "./codes.ts";

/** The kinds of history entries, in the words the card shows as received. */
export const ACTIVITY = {
  created: "Создание",
  assigned: "Назначение",
  call: "Звонок",
  comment: "Комментарий",
  statusChanged: "Смена статуса",
} as const;

export const LEAD_STATUS_LABELS: Record<LeadStatus, string> = {
  New: "Новая",
  InProgress: "В работе",
  Scheduled: "Показ назначен",
  Won: "Успех",
  Lost: "Отказ",
  Spam: "Спам",
};

export const LEAD_SOURCE_LABELS: Record<LeadSource, string> = {
  Visitka: "Визитка",
  ObjectPage: "Карточка объекта",
  Phone: "Телефон",
  Avito: "Авито",
  CIAN: "ЦИАН",
  YandexRealty: "Яндекс",
  DomClick: "ДомКлик",
  Mobile: "Моб. прил.",
  Import: "Импорт",
  Telegram: "Telegram",
  Manual: "Вручную",
  Api: "API",
  Other: "Другое",
};

/** The first entry of a lead's history. */
export function createdText(source: LeadSource): string {
  return source === "Manual" ? "Заявка создана вручную" : `Заявка из источника «${LEAD_SOURCE_LABELS[source]}»`;
}

export function statusChangeText(from: LeadStatus, to: LeadStatus): string {
  return `${LEAD_STATUS_LABELS[from]} → ${LEAD_STATUS_LABELS[to]}`;
}

export function assignText(managerName: string | null): string {
  return managerName === null ? "Менеджер снят" : `Назначен менеджер: ${managerName}`;
}
