// Status changes are written to the activity log in the words the user reads.
import type { MemberStatus, ObjectStatus, TaskStatus } from "../domain/codes.ts";

export const STATUS_WORDS: {
  member: Record<MemberStatus, string>;
  task: Record<TaskStatus, string>;
  object: Record<ObjectStatus, string>;
} = {
  member: { Active: "Активен", Invited: "Приглашён", Suspended: "Заблокирован" },
  task: { New: "Новая", InProgress: "В работе", Done: "Выполнена", Canceled: "Отменена", Postponed: "Отложена" },
  object: {
    Draft: "Черновик",
    OnModeration: "На модерации",
    Active: "Активен",
    Reserved: "Бронь",
    Sold: "Продан",
    Rented: "Сдан",
    Archived: "Архив",
  },
};
